// The digest of the TCP pass phrase.
#include "compcore/project/pass_phrase.h"

#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "platform/md5/md5.h"

#include <windows.h>

#include <cstring>

namespace {

PassPhraseSource* gPassPhraseSource = nullptr;
std::uint8_t gPassPhraseDigest[kPassPhraseDigestSize] = {};

// The source's ask and release around one digest, also when it throws.
class AskScope {
public:
    explicit AskScope(PassPhraseSource* source) : source_(source)
    {
        if (source_)
            source_->ask();
    }
    ~AskScope()
    {
        if (source_)
            source_->release();
    }
    AskScope(const AskScope&) = delete;
    AskScope& operator=(const AskScope&) = delete;

private:
    PassPhraseSource* source_;
};

} // namespace

PassPhraseSource* setPassPhraseSource(PassPhraseSource* source)
{
    PassPhraseSource* old = gPassPhraseSource;
    gPassPhraseSource = source;
    return old;
}

const std::uint8_t* passPhraseDigest()
{
    PassPhraseSource* const source = gPassPhraseSource;
    const AskScope ask(source);
    // The dialog ran a message loop of its own inside the link's wait.
    tcRegisterMessages();
    if (source && source->entered()) {
        const char* phrase = source->phrase();
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, reinterpret_cast<const unsigned char*>(phrase),
                  static_cast<unsigned int>(std::strlen(phrase)));
        MD5Final(&context);
        std::memcpy(gPassPhraseDigest, context.digest, sizeof gPassPhraseDigest);
        SecureZeroMemory(&context, sizeof context);
    } else {
        tcAbort();
    }
    return gPassPhraseDigest;
}

void passPhraseRefused()
{
    if (gPassPhraseSource)
        gPassPhraseSource->refused();
}
