// The process's QApplication, Qt's message handler and the mailbox to the main thread's event loop.
#include "quorvex/interface_windows/desktop.hpp"

#include <clocale>
#include <cstring>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>

namespace quorvex::interface_windows {

namespace {

// Qt's message handler is one per process: it writes to the sink of the runtime that installed it.
// A plain function takes no state of its own, so that sink is the one process-wide pointer.
std::mutex g_sink_mutex;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
constexpr const char* QT_COMPONENT = "qt";
constexpr const char* QT_TRANSLATIONS = "qtbase";  // the catalogue of Qt's widgets and dialogs
const LogSink* g_sink = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

struct ProgramArguments {
    int argc = 1;
    char name[8] = "quorvex";
    char* argv[2] = {name, nullptr};
};

LogLevel level_of(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return LogLevel::debug;
        case QtInfoMsg:
            return LogLevel::info;
        case QtWarningMsg:
            return LogLevel::warning;
        case QtCriticalMsg:
            return LogLevel::error;
        case QtFatalMsg:
            return LogLevel::critical;
    }
    return LogLevel::warning;
}

// Component "qt"; a message of a category of its own starts with the category's name.
void qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category;
    const bool named = category != nullptr && *category != '\0' && std::strcmp(category, "default") != 0;
    const std::string text =
        named ? std::string(category) + ": " + message.toStdString() : message.toStdString();
    std::lock_guard lock(g_sink_mutex);
    if (g_sink != nullptr && *g_sink) (*g_sink)(level_of(type), QT_COMPONENT, text);
}

}  // namespace

void MainLoopMailbox::post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (target_ != nullptr) QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
}

void MainLoopMailbox::close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

struct QtRuntime::MessageRoute {
    QtMessageHandler handler;
    const LogSink* sink;
};

QtRuntime::QtRuntime(LogSink log) : log_(std::move(log)) {}

QtRuntime::~QtRuntime() {
    if (mailbox_) mailbox_->close();
    if (previous_route_) {
        std::lock_guard lock(g_sink_mutex);
        qInstallMessageHandler(previous_route_->handler);
        g_sink = previous_route_->sink;
    }
}

QApplication& QtRuntime::application() {
    if (app_ != nullptr) return *app_;
    {
        std::lock_guard lock(g_sink_mutex);
        previous_route_ =
            std::make_unique<MessageRoute>(MessageRoute{qInstallMessageHandler(qt_message), g_sink});
        g_sink = &log_;
    }
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app_ = existing;
    } else {
        // The arguments live as long as the application: to the end of the process.
        auto* arguments = new ProgramArguments;
        app_ = new QApplication(arguments->argc, arguments->argv);
        // Qt takes the user's locale for the C library; numbers the program formats and parses
        // itself keep the decimal point.
        std::setlocale(LC_NUMERIC, "C");
        // Qt's own texts (the file and colour choosers' buttons and labels) in the program's
        // language; without the translations installed they stay in English, and the log says so.
        auto* traduccion = new QTranslator(app_);
        if (traduccion->load(QLocale(QLocale::Spanish), QT_TRANSLATIONS, "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(traduccion);
        else if (log_)
            log_(LogLevel::warning, QT_COMPONENT, "no Spanish translations of Qt's own texts (qtbase_es.qm)");
    }
    // A settings window closing is never the end of the program, and an automatic quit would end
    // every later window's event loop at once.
    QApplication::setQuitOnLastWindowClosed(false);
    mailbox_ = std::make_shared<MainLoopMailbox>(app_);
    return *app_;
}

std::shared_ptr<MainLoopMailbox> QtRuntime::mailbox() {
    application();
    return mailbox_;
}

}  // namespace quorvex::interface_windows
