// The desktop runtime: one QApplication, Qt's messages routed to the log sink of the runtime that
// lives, and the mailbox through which a worker thread reaches the main thread's event loop.
#include <thread>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>

#include "quorvex/interface_windows/desktop.hpp"
#include "support.hpp"

namespace quorvex::interface_windows {
namespace {

Q_LOGGING_CATEGORY(test_category, "quorvex.test")

TEST(QtRuntime, QtsMessagesReachTheLogOfTheRuntimeThatLives) {
    QApplication& app = testing::test_qt().application();
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());  // closing a window never ends the loops
    std::vector<std::string> lines;
    {
        QtRuntime inner([&](LogLevel level, std::string_view component, std::string_view message) {
            lines.push_back(std::to_string(static_cast<int>(level)) + " " + std::string(component) + " " +
                            std::string(message));
        });
        EXPECT_EQ(&inner.application(), &app);  // one QApplication for the process
        qWarning("uno");
        qCCritical(test_category) << "dos";
    }
    qWarning("tres");  // the runtime is gone: back to the one before it
    EXPECT_EQ(lines, (std::vector<std::string>{"2 qt uno", "3 qt quorvex.test: dos"}));
}

TEST(QtRuntime, AWorkerThreadsCallsRunInTheMainLoopUntilTheMailboxCloses) {
    std::shared_ptr<MainLoopMailbox> mailbox = testing::test_qt().mailbox();
    std::thread::id ran_on;
    std::thread([&] { mailbox->post([&] { ran_on = std::this_thread::get_id(); }); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran_on != std::thread::id(); }, testing::patience_ms()));
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    MainLoopMailbox closed(QCoreApplication::instance());
    closed.close();
    bool ran = false;
    closed.post([&] { ran = true; });
    QTest::qWait(10);
    EXPECT_FALSE(ran);
}

// Qt's own texts speak the program's language: the standard buttons of its dialogs, and the file
// and colour choosers' labels.
TEST(QtRuntime, QtsOwnTextsAreInSpanish) {
    testing::test_qt().application();
    QDialogButtonBox botones(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    const auto sin_atajo = [](QString texto) { return texto.remove('&').toStdString(); };
    EXPECT_EQ(sin_atajo(botones.button(QDialogButtonBox::Cancel)->text()), "Cancelar");
    EXPECT_EQ(sin_atajo(botones.button(QDialogButtonBox::Open)->text()), "Abrir");
    EXPECT_EQ(sin_atajo(QCoreApplication::translate("QFileDialog", "File &name:")), "Nombre de fichero:");
    EXPECT_EQ(sin_atajo(QCoreApplication::translate("QColorDialog", "&Basic colors")), "Colores básicos");
}

}  // namespace
}  // namespace quorvex::interface_windows
