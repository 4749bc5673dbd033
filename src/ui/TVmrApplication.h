#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace vmr::ui {

// The application object of the windowed program. Every exception that escapes a slot or
// an event handler ends here, in notify(), and goes to the one exception handler, so the
// program keeps running after a failed command.
class TVmrApplication : public QApplication {
    Q_OBJECT

public:
    using TExceptionHandler = std::function<void(std::exception_ptr)>;

    TVmrApplication(int& argc, char** argv);

    // Replaces the handler (an empty one restores the default, which shows the message
    // in an error box); returns the previous one.
    TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;

    static TVmrApplication* Instance();

    // The text to show for an exception.
    static QString MessageOf(std::exception_ptr error);

    // Shows the exception in an error box.
    static void ShowException(std::exception_ptr error);

private:
    void HandleException(std::exception_ptr error);

    TExceptionHandler FHandler;
};

} // namespace vmr::ui
