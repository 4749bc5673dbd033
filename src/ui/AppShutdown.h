#pragma once

namespace vmr::ui {

class TFormAppExceptions;

// The application's error handler of the process, made by start-up; nullptr before.
TFormAppExceptions* AppExceptionHandler();

// Makes the error handler window and installs its handler for the application.
void CreateAppExceptionHandler();

// The end of the process, after the main window is gone: this process's temporary files,
// the shared objects and the start-up settings. Start-up installs it as the process
// clean-up, so every way of ending the process runs it once.
void CleanupProcess();

} // namespace vmr::ui
