#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vmr::reports {

struct TRTFToken {
    enum class TKind { End, GroupOpen, GroupClose, ControlWord, ControlSymbol, Text, HexByte };

    TKind Kind = TKind::End;
    QByteArray Word; // the letters of a control word, or the character of a control symbol
    bool HasParameter = false;
    int Parameter = 0;
    QByteArray Text; // a run of plain bytes, line breaks removed
    unsigned char Byte = 0;
};

// Splits RTF bytes into tokens. Reads any QIODevice in blocks; its cost is linear in the
// input and its memory bounded by the block size and one text run.
class TRTFTokenizer {
public:
    static constexpr int MaxWordLength = 32;
    static constexpr int MaxTextRun = 4096;

    explicit TRTFTokenizer(QIODevice& device);

    // The next token; End when the input is exhausted. Control words longer than
    // MaxWordLength and malformed \'xx escapes are dropped and counted.
    TRTFToken Next();
    // Reads \bin data: at most count bytes, fewer when the input ends first. Appends them to
    // sink when one is given. Returns the bytes read.
    qint64 ReadBinary(qint64 count, QByteArray* sink);
    // Skips the rest of the group whose "{" was read last, honouring escapes and \bin data.
    // Returns false when the input ends before the group does.
    bool SkipGroup();

    int RefusedWords() const { return FRefusedWords; }
    int BadHexEscapes() const { return FBadHex; }

private:
    int Get()
    {
        if (FPushedCount > 0)
            return FPushed[--FPushedCount];
        if (FPos == FEnd && !Fill())
            return -1;
        return static_cast<unsigned char>(FBuffer[FPos++]);
    }
    // At most two characters are ever given back (a "-" and the one after it).
    void Unget(int c) { FPushed[FPushedCount++] = c; }
    bool Fill();
    // After a backslash and a letter: the rest of the word and its parameter.
    bool ReadControlWord(int first, TRTFToken& token);

    QIODevice& FDevice;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
    int FPushed[2] = {-1, -1};
    int FPushedCount = 0;
    bool FAtEnd = false;
    int FRefusedWords = 0;
    int FBadHex = 0;
};

} // namespace vmr::reports
