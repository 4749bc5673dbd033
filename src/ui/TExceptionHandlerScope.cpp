#include "ui/TExceptionHandlerScope.h"

namespace vmr::ui {

TExceptionHandlerScope::TExceptionHandlerScope(TVmrApplication::TExceptionHandler handler)
{
    if (TVmrApplication* application = TVmrApplication::Instance()) {
        FPrevious = application->SetExceptionHandler(std::move(handler));
        FActive = true;
    }
}

TExceptionHandlerScope::~TExceptionHandlerScope()
{
    if (FActive && TVmrApplication::Instance())
        TVmrApplication::Instance()->SetExceptionHandler(std::move(FPrevious));
}

} // namespace vmr::ui
