#pragma once

#include <QString>

namespace vmr::reports {

// The external document converter: a shared library with the C function
//   int wpconv(const char* sourceFormat, const char* sourceFile, const char* targetFormat,
//              const char* targetFile, const char* reserved1, const char* tempFolder,
//              const char* reserved2);
// taking UTF-8 texts and returning 0 on success. Which library is loaded decides which code
// runs, so its name comes only from the installation's ads.ini ([velmora] ConverterLibrary),
// default "libwpconv.so" on the library path. It is loaded on first use and stays loaded.
class TWPConverter {
public:
    static TWPConverter& Instance();
    ~TWPConverter();
    TWPConverter(const TWPConverter&) = delete;
    TWPConverter& operator=(const TWPConverter&) = delete;

    // Raises EVmrError when the library or its function cannot be loaded, and for a result
    // other than 0; result 13 unloads the library first.
    void Convert(const QString& sourceFormat, const QString& sourceFile, const QString& targetFormat,
        const QString& targetFile, const QString& reserved1, const QString& tempFolder,
        const QString& reserved2);
    bool Loaded() const { return FHandle != nullptr; }
    void Unload();

    // The library's name from the installation's settings.
    static QString LibraryName();

private:
    TWPConverter() = default;
    void Load();

    using TConvertFunction
        = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*);
    void* FHandle = nullptr;
    TConvertFunction FConvert = nullptr;
};

} // namespace vmr::reports
