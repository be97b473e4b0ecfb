#include "fuzzsupport.h"

#include "core/messages.h"
#include "core/programend.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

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

void fail(const char *file, int line, const char *condition, const QString &detail)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n%s\n", file, line, condition,
                 detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

QString writeScratchFile(const QString &name, QByteArrayView bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size(), file.errorString());
    return path;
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
// LSAN_OPTIONS.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
