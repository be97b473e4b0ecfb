#pragma once

namespace tabulo {

// A progress bar shown while a long operation runs (the progress window): the ledger
// load and the print preview's document build report through it.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void open(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual int value() const = 0;
    virtual void close() = 0;
};

} // namespace tabulo
