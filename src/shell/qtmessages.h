#pragma once

#include "grid/seams.h"

// The message seam of the running application: every box becomes a modal QMessageBox.
namespace tabulo {

class QtMessageSeam final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override;
};

} // namespace tabulo
