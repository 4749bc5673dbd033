#pragma once

#include <QByteArrayView>
#include <QString>

// The Windows code pages of RTF text: \ansicpg, \cpg and the font charsets.
namespace vmr::reports {

// The code page of RTF's symbol fonts (\fcharset2): bytes are kept as they are.
inline constexpr int SymbolCodePage = 42;

// The text of the bytes in that code page. Unknown code pages are read as 1252;
// undecodable bytes become U+FFFD.
QString DecodeCodePage(int codePage, QByteArrayView bytes);

// The byte of the character in a single-byte code page, -1 when it has none.
int EncodeCodePageChar(int codePage, char16_t character);

// The code page of a font charset (\fcharsetN); 0 when the charset does not name one.
int CodePageOfCharset(int charset);

// Whether the font is one of the symbol fonts SymbolFontText knows.
bool IsSymbolFont(const QString& fontName);

// The text as the symbol font (Symbol, Wingdings, Zapf Dingbats) draws it, in Unicode: Symbol's
// "a" is an alpha. Codes U+F020..U+F0FF, the symbol fonts' own, count as 0x20..0xFF.
// Characters the font does not draw, and any text in other fonts, stay as they are.
QString SymbolFontText(const QString& text, const QString& fontName);

} // namespace vmr::reports
