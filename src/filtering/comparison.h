#pragma once

#include <QString>

// The comparisons a filter entry names, as the engine and the caption words know them.
namespace tabulo::filtering {

enum class Op {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Between,
    IsNull,
    IsNotNull,
    IsOneOf,
    InBand,
    PossibleDuplicates,
    Never
};

// The comparison an entry's comparison text names; Never for a text that names none.
Op opOf(const QString &comparison);

} // namespace tabulo::filtering
