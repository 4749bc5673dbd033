#pragma once

namespace vmr::app {

// The program entry's frame around its windows: made right after the application object,
// it runs the module set-up and the start-up routine; when it goes away, after the windows
// made later, the end-of-process clean-up runs.
class TStartupScope {
public:
    TStartupScope();
    ~TStartupScope();
    TStartupScope(const TStartupScope&) = delete;
    TStartupScope& operator=(const TStartupScope&) = delete;
};

} // namespace vmr::app
