#include "ui/AppShutdown.h"

#include "common/FileUtils.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TVelmoraSystem.h"
#include "common/TVoiceClient.h"
#include "data/ComLog.h"
#include "data/DatabaseConnection.h"
#include "data/TReportStatus.h"
#include "data/TSiteFileOverrides.h"
#include "ui/TFormAppExceptions.h"

#include <memory>

namespace vmr::ui {

using namespace common;

namespace {

std::unique_ptr<TFormAppExceptions> gFormAppExceptions;

} // namespace

TFormAppExceptions* AppExceptionHandler()
{
    return gFormAppExceptions.get();
}

void CreateAppExceptionHandler()
{
    gFormAppExceptions = std::make_unique<TFormAppExceptions>();
    gFormAppExceptions->SetDatabaseLink(
        {[] { return !data::gAdsConnection || data::gAdsConnection->IsConnected(); },
            [] { data::ReconnectAds(); }});
    gFormAppExceptions->Install();
}

void CleanupProcess()
{
    SetProcessCleanup(nullptr);
    // Temporary files are named program_process_number.TMP.
    if (!gTempPath.isEmpty() && !gProgramName.isEmpty() && !gProcessId.isEmpty())
        EraseFiles(gTempPath, gProgramName + QLatin1Char('_') + gProcessId + QStringLiteral("_*.tmp"));
    gFormAppExceptions.reset();
    gVelmoraSystem.reset();
    data::gAdsConnection.reset();
    gVoiceClient.reset();
    data::gComLog.reset();
    data::gReportStatus.reset();
    data::gSiteFileOverrides.reset();
    ClearStartupSettings();
}

} // namespace vmr::ui
