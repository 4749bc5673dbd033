#pragma once

#include "ui/TVmrApplication.h"

namespace vmr::ui {

// Lets a window (the report editor) handle the errors that escape its commands itself
// while it is open: the window's handler takes over for the lifetime of the scope, and
// the one before it (normally the application's error handler) comes back afterwards.
class TExceptionHandlerScope {
public:
    explicit TExceptionHandlerScope(TVmrApplication::TExceptionHandler handler);
    ~TExceptionHandlerScope();
    TExceptionHandlerScope(const TExceptionHandlerScope&) = delete;
    TExceptionHandlerScope& operator=(const TExceptionHandlerScope&) = delete;

private:
    TVmrApplication::TExceptionHandler FPrevious;
    bool FActive = false;
};

} // namespace vmr::ui
