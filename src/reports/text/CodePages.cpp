/*
 * Turns the bytes of RTF text into Unicode and back by code page, and maps symbol font characters
 * to the signs they show. DecodeCodePage tries the fixed cases first, then the single-byte tables,
 * then iconv, and at last reads the bytes as 1252. CodePageOfCharset supplies page numbers that
 * DecodeCodePage accepts, including 0 for an unknown charset. Encoding works just with ASCII and
 * the single-byte tables.
 */
#include "CodePages.h"

#include "CodePageTables.h"

#include <QStringDecoder>
#include <iconv.h>
#include <map>
#include <memory>

namespace vmr::reports {

namespace {

const codepages::TSingleByteTable* SingleByteTable(int codePage)
{
    for (const auto& table : codepages::SingleByteTables)
        if (table.CodePage == codePage)
            return &table;
    return nullptr;
}

QString DecodeSingleByte(const codepages::TSingleByteTable& table, QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // char may be signed, so without the cast a byte such as 0xE9 would be negative. As 233 it
        // picks Upper[0x69].
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0x80 ? char16_t(b) : table.Upper[b - 0x80]);
    }
    return text;
}

// One iconv descriptor per code page and thread, opened on first use.
class TIconvCache {
public:
    ~TIconvCache()
    {
        for (auto& [page, cd] : FOpen)
            if (cd != Invalid())
                iconv_close(cd);
    }
    iconv_t Get(int codePage)
    {
        auto it = FOpen.find(codePage);
        if (it == FOpen.end()) {
            const QByteArray name = "CP" + QByteArray::number(codePage);
            // A failed open is stored too, so an unsupported page is not tried again for each
            // text.
            it = FOpen.emplace(codePage, iconv_open("UTF-16LE", name.constData())).first;
        }
        return it->second;
    }
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    std::map<int, iconv_t> FOpen;
};

bool DecodeWithIconv(int codePage, QByteArrayView bytes, QString& text)
{
    // A descriptor carries conversion state, so two threads must not use one at the same time.
    thread_local TIconvCache cache;
    const iconv_t cd = cache.Get(codePage);
    if (cd == TIconvCache::Invalid())
        return false;
    // Puts the reused descriptor back to its initial state, so nothing left from an earlier text
    // affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray input(bytes.data(), bytes.size());
    // Four bytes for each input byte leave room for two UTF-16 units, and the 8 extra bytes give
    // short inputs some slack.
    QByteArray output(bytes.size() * 4 + 8, Qt::Uninitialized);
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    char* out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (outLeft < 2)
            break;
        // An invalid or truncated sequence: one replacement character, then go on.
        *out++ = static_cast<char>(0xFD);
        *out++ = static_cast<char>(0xFF);
        outLeft -= 2;
        // iconv stops at the start of the bad sequence, so skipping one byte guarantees progress.
        // In page 932 the bytes 41 81 give "A" and then U+FFFD for the lead byte without a
        // partner.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    const qsizetype units = (out - output.data()) / 2;
    text.resize(units);
    for (qsizetype i = 0; i < units; ++i) {
        // The units are put together from low and high byte, as UTF-16LE was asked for, so the
        // result does not depend on the machine's byte order.
        const auto lo = static_cast<unsigned char>(output[2 * i]);
        const auto hi = static_cast<unsigned char>(output[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return true;
}

} // namespace

QString DecodeCodePage(int codePage, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (codePage == SymbolCodePage)
        return QString::fromLatin1(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (const auto* table = SingleByteTable(codePage))
        return DecodeSingleByte(*table, bytes);
    // The Mac East Asian code pages are read as their Windows counterparts.
    switch (codePage) {
    case 10001:
        codePage = 932;
        break;
    case 10002:
        codePage = 950;
        break;
    case 10003:
        codePage = 949;
        break;
    case 10008:
        codePage = 936;
        break;
    default:
        break;
    }
    QString text;
    // Page 0, which CodePageOfCharset returns for an unknown charset, skips iconv and is read as
    // 1252.
    if (codePage > 0 && DecodeWithIconv(codePage, bytes, text))
        return text;
    // The table list has to contain 1252, as the pointer is used without a test.
    return DecodeSingleByte(*SingleByteTable(1252), bytes);
}

int EncodeCodePageChar(int codePage, char16_t character)
{
    if (character < 0x80)
        return character;
    // Multi-byte pages and UTF-8 are not meant to be encoded here: with no table for the page,
    // characters from 0x80 up give -1.
    const auto* table = SingleByteTable(codePage);
    if (!table)
        return -1;
    for (int i = 0; i < 128; ++i)
        if (table->Upper[i] == character)
            return 0x80 + i;
    return -1;
}

namespace {

const char16_t* SymbolFontTable(const QString& fontName)
{
    const QString font = fontName.trimmed().toLower();
    if (font == QLatin1String("symbol"))
        return codepages::SymbolFontChars;
    if (font.startsWith(QLatin1String("wingdings")))
        return codepages::WingdingsChars;
    if (font == QLatin1String("zapf dingbats") || font == QLatin1String("zapfdingbats")
        || font == QLatin1String("itc zapf dingbats") || font == QLatin1String("monotype sorts"))
        return codepages::ZapfDingbatsChars;
    return nullptr;
}

} // namespace

bool IsSymbolFont(const QString& fontName)
{
    return SymbolFontTable(fontName) != nullptr;
}

QString SymbolFontText(const QString& text, const QString& fontName)
{
    const char16_t* table = SymbolFontTable(fontName);
    if (!table)
        return text;
    QString result = text;
    for (QChar& c : result) {
        char16_t code = c.unicode();
        // U+F061 becomes 0x61 and reads table[0x41]. When that entry is 0, the character keeps its
        // original code, not the reduced one.
        if (code >= 0xF020 && code <= 0xF0FF)
            code -= 0xF000;
        if (code >= 0x20 && code <= 0xFF && table[code - 0x20] != 0)
            c = QChar(table[code - 0x20]);
    }
    return result;
}

int CodePageOfCharset(int charset)
{
    // The Mac charsets 78 to 81 give Mac page numbers that DecodeCodePage changes once more: 78
    // gives 10001, which is read as 932.
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return SymbolCodePage;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 82:
        return 1361;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

} // namespace vmr::reports
