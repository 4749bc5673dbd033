#include "TRTFTokenizer.h"

#include <limits>

namespace vmr::reports {

namespace {

constexpr qsizetype BlockSize = 64 * 1024;

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

TRTFTokenizer::TRTFTokenizer(QIODevice& device) : FDevice(device), FBuffer(BlockSize, Qt::Uninitialized)
{
}

bool TRTFTokenizer::Fill()
{
    if (FAtEnd)
        return false;
    const qint64 got = FDevice.read(FBuffer.data(), BlockSize);
    if (got <= 0) {
        FAtEnd = true;
        return false;
    }
    FPos = 0;
    FEnd = got;
    return true;
}

bool TRTFTokenizer::ReadControlWord(int first, TRTFToken& token)
{
    token.Kind = TRTFToken::TKind::ControlWord;
    token.Word.clear();
    token.Word.append(static_cast<char>(first));
    bool tooLong = false;
    int c = Get();
    while (IsLetter(c)) {
        if (token.Word.size() < MaxWordLength)
            token.Word.append(static_cast<char>(c));
        else
            tooLong = true;
        c = Get();
    }
    bool negative = false;
    if (c == '-') {
        const int next = Get();
        if (IsDigit(next)) {
            negative = true;
            c = next;
        } else {
            // A "-" without digits is not a parameter: it is read again as text.
            if (next >= 0)
                Unget(next);
            Unget('-');
            return !tooLong;
        }
    }
    if (IsDigit(c)) {
        // Parameters saturate instead of overflowing.
        long long value = 0;
        while (IsDigit(c)) {
            if (value < std::numeric_limits<int>::max())
                value = value * 10 + (c - '0');
            c = Get();
        }
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
        token.HasParameter = true;
        token.Parameter = static_cast<int>(negative ? -value : value);
    }
    if (c != ' ' && c >= 0)
        Unget(c);
    return !tooLong;
}

TRTFToken TRTFTokenizer::Next()
{
    TRTFToken token;
    for (;;) {
        int c = Get();
        switch (c) {
        case -1:
            token.Kind = TRTFToken::TKind::End;
            return token;
        case '{':
            token.Kind = TRTFToken::TKind::GroupOpen;
            return token;
        case '}':
            token.Kind = TRTFToken::TKind::GroupClose;
            return token;
        case '\r':
        case '\n':
            continue;
        case '\\': {
            c = Get();
            if (c < 0) {
                token.Kind = TRTFToken::TKind::End;
                return token;
            }
            if (IsLetter(c)) {
                if (ReadControlWord(c, token))
                    return token;
                ++FRefusedWords;
                token = TRTFToken();
                continue;
            }
            if (c == '\'') {
                const int high = Get();
                const int hv = HexValue(high);
                if (hv < 0) {
                    ++FBadHex;
                    if (high >= 0)
                        Unget(high);
                    continue;
                }
                const int low = Get();
                const int lv = HexValue(low);
                if (lv < 0) {
                    ++FBadHex;
                    if (low >= 0)
                        Unget(low);
                    continue;
                }
                token.Kind = TRTFToken::TKind::HexByte;
                token.Byte = static_cast<unsigned char>(hv * 16 + lv);
                return token;
            }
            if (c == '\r' || c == '\n') {
                token.Kind = TRTFToken::TKind::ControlWord;
                token.Word = "par";
                return token;
            }
            token.Kind = TRTFToken::TKind::ControlSymbol;
            token.Word = QByteArray(1, static_cast<char>(c));
            return token;
        }
        default: {
            token.Kind = TRTFToken::TKind::Text;
            token.Text.append(static_cast<char>(c));
            while (token.Text.size() < MaxTextRun) {
                c = Get();
                if (c < 0)
                    break;
                if (c == '\\' || c == '{' || c == '}') {
                    Unget(c);
                    break;
                }
                if (c != '\r' && c != '\n')
                    token.Text.append(static_cast<char>(c));
            }
            return token;
        }
        }
    }
}

qint64 TRTFTokenizer::ReadBinary(qint64 count, QByteArray* sink)
{
    qint64 done = 0;
    while (done < count && FPushedCount > 0) {
        const int c = Get();
        if (sink)
            sink->append(static_cast<char>(c));
        ++done;
    }
    while (done < count) {
        if (FPos == FEnd && !Fill())
            break;
        const qint64 take = std::min<qint64>(count - done, FEnd - FPos);
        if (sink)
            sink->append(FBuffer.constData() + FPos, take);
        FPos += take;
        done += take;
    }
    return done;
}

bool TRTFTokenizer::SkipGroup()
{
    long long depth = 1;
    for (;;) {
        int c = Get();
        if (c < 0)
            return false;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return true;
        } else if (c == '\\') {
            c = Get();
            if (c < 0)
                return false;
            if (IsLetter(c)) {
                TRTFToken word;
                ReadControlWord(c, word);
                if (word.Word == "bin" && word.HasParameter && word.Parameter > 0)
                    ReadBinary(word.Parameter, nullptr);
            }
        }
    }
}

} // namespace vmr::reports
