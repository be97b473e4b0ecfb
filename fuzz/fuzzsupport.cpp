#include "fuzzsupport.h"

#include "core/messages.h"
#include "core/programend.h"

#include <QGuiApplication>
#include <QLoggingCategory>

namespace tabulo::fuzz {
namespace {

class CountingMessages final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        ++outcomes().boxes;
        outcomes().lastText = request.text;
        return request.defaultButton;
    }
};

} // namespace

Outcomes &outcomes()
{
    static Outcomes o;
    return o;
}

} // namespace tabulo::fuzz

// Runs once before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // The application object lives for the whole run; argc must outlive it.
    static int appArgc = 1;
    static char *appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz")), nullptr};
    static QGuiApplication *app = new QGuiApplication(appArgc, appArgv);
    (void)app;
    // Boxes the loaders raise for bad input are expected: count them, do not log them.
    static tabulo::fuzz::CountingMessages messages;
    tabulo::setMessageSeam(&messages);
    tabulo::setEndProgramHandler([](int) { ++tabulo::fuzz::outcomes().ends; });
    return 0;
}

// The same suppressions as fuzz/lsan.supp, so that a target run by hand needs no
// LSAN_OPTIONS. The reserved name is the one LeakSanitizer looks up.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
