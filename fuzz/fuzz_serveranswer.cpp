// Server answers: the response document with its files list, and the element scanner on
// its own. Besides crashes and hangs it stops on an entry outside the list's bounds.

#include "server/TXMLResponse.h"
#include "server/XMLText.h"

#include <cstdint>
#include <cstdlib>

using namespace vmr::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    TXMLResponse response;
    response.ParseResponse(text);
    if (response.numfiles < 0 || response.numfiles > TXMLResponse::MaxFiles)
        std::abort();
    for (int i = 1; i <= response.numfiles; ++i)
        if (response.File(i).filename.size() > TXMLResponse::MaxFileText)
            std::abort();
    XMLParseElement(text);
    return 0;
}
