/*
 * Opens a document converter library at run time and hands file conversions to it. Convert first
 * calls Load, which gets the name from LibraryName and keeps the handle and the function pointer
 * for later calls. Unload clears both, so the next Convert loads the library anew.
 */
#include "reports/site/TWPConverter.h"

#include "common/Exception.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"

#include <dlfcn.h>

namespace vmr::reports {

namespace {

QString LoaderReason()
{
    // dlerror gives a message out once and then returns null, so a failure's reason has to be
    // fetched a single time and kept.
    const char* reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
}

} // namespace

TWPConverter& TWPConverter::Instance()
{
    static TWPConverter converter;
    return converter;
}

TWPConverter::~TWPConverter()
{
    Unload();
}

QString TWPConverter::LibraryName()
{
    const QString fallback = QStringLiteral("libwpconv.so");
    if (common::gAdsIniPath.isEmpty())
        return fallback;
    const common::TIniFile ini(common::gAdsIniPath);
    const QString name
        = ini.ReadString(QStringLiteral("velmora"), QStringLiteral("ConverterLibrary"), QString());
    return name.trimmed().isEmpty() ? fallback : name.trimmed();
}

void TWPConverter::Load()
{
    if (FHandle)
        return;
    const QString name = LibraryName();
    dlerror();
    FHandle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle)
        throw common::EVmrError(QStringLiteral("LoadLibrary of wpconv.dll failed (") + name
            + QStringLiteral(": ") + LoaderReason() + QLatin1Char(')'));
    dlerror();
    void* symbol = dlsym(FHandle, "wpconv");
    if (!symbol) {
        // Taken before Unload, because the dlclose in there can replace the loader's message.
        const QString reason = LoaderReason();
        // If FHandle stayed set without FConvert, the next Load would return early and Convert
        // would call a null pointer.
        Unload();
        throw common::EVmrError(QStringLiteral("GetProcAddress of wpconv failed (") + name
            + QStringLiteral(": ") + reason + QLatin1Char(')'));
    }
    FConvert = reinterpret_cast<TConvertFunction>(symbol);
}

void TWPConverter::Unload()
{
    if (FHandle)
        dlclose(FHandle);
    FHandle = nullptr;
    FConvert = nullptr;
}

void TWPConverter::Convert(const QString& sourceFormat, const QString& sourceFile,
    const QString& targetFormat, const QString& targetFile, const QString& reserved1,
    const QString& tempFolder, const QString& reserved2)
{
    Load();
    // The temporary UTF-8 arrays live until this statement ends, so the pointers are valid during
    // the call but not after it.
    const int result = FConvert(sourceFormat.toUtf8().constData(), sourceFile.toUtf8().constData(),
        targetFormat.toUtf8().constData(), targetFile.toUtf8().constData(), reserved1.toUtf8().constData(),
        tempFolder.toUtf8().constData(), reserved2.toUtf8().constData());
    if (result == 13) {
        Unload();
        throw common::EVmrError(
            QStringLiteral("Cannot convert because document was \"Fast Saved\" in MS Word"));
    }
    if (result != 0)
        throw common::EVmrError(QStringLiteral("WPConvert return code = ") + QString::number(result));
}

} // namespace vmr::reports
