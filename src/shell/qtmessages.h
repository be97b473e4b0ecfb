#pragma once

#include "core/messages.h"

// The message seam of the running application: every box becomes a modal QMessageBox.
namespace tabulo {

class QtMessageSeam final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override;
};

} // namespace tabulo
