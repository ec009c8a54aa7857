// The desktop toolkit of the settings windows: the process's one QApplication, made on the main
// thread the first time a settings window opens, beside the 3D window; Qt's own messages go to the
// program's log; and a mailbox through which a worker thread hands a call to the main thread's Qt
// event loop (the loop of whichever settings window is open).
//
// Process-wide by Qt's design, and so documented here: the QApplication and Qt's message handler.
// The handler writes to the LogSink of the QtRuntime that installed it, for as long as that
// runtime lives (then the route before it comes back). The QApplication, once made, lives until the process
// ends: a runtime may be destroyed at exit, after Qt's own process-wide objects, when deleting it would
// crash; a later runtime takes it over.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "quorvex/common/console.hpp"

class QApplication;
class QObject;

namespace quorvex::interface_windows {

// Hands calls to the main thread's Qt event loop; from any thread. The calls run the next time
// the main thread runs a Qt event loop; once the runtime is gone they are dropped.
class MainLoopMailbox {
public:
    explicit MainLoopMailbox(QObject* target) : target_(target) {}
    void post(std::function<void()> call);
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
};

class QtRuntime {
public:
    // `log` receives Qt's messages (component "qt"; a category's name opens its messages). Makes
    // nothing yet.
    explicit QtRuntime(LogSink log);
    ~QtRuntime();
    QtRuntime(const QtRuntime&) = delete;
    QtRuntime& operator=(const QtRuntime&) = delete;

    // The process's QApplication, made on the first call with Qt's Spanish translations loaded;
    // main thread only. One that already exists is used as it is.
    QApplication& application();
    // The mailbox to the main thread's event loop (makes the QApplication first).
    std::shared_ptr<MainLoopMailbox> mailbox();

private:
    struct MessageRoute;  // Qt's message handler and sink as they were before this runtime's

    LogSink log_;
    QApplication* app_ = nullptr;
    std::shared_ptr<MainLoopMailbox> mailbox_;
    std::unique_ptr<MessageRoute> previous_route_;
};

}  // namespace quorvex::interface_windows
