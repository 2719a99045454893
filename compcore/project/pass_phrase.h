// The digest of the TCP pass phrase that the link's login sends: the phrase
// comes from the shell (which asks the user) and never leaves memory; only
// its MD5 digest reaches the link.
#pragma once

#include <cstdint>

// Where the phrase comes from: the shell's controller installs itself at
// start-up; tests install their own.
class PassPhraseSource {
public:
    virtual ~PassPhraseSource() = default;
    // Asks for the phrase unless one is kept or an ask is under way.
    virtual void ask() = 0;
    // The last ask ended with a phrase (OK, also an empty one).
    virtual bool entered() const = 0;
    // The phrase, NUL-terminated.
    virtual const char* phrase() const = 0;
    // Forgets the ask; a phrase that is not kept is wiped.
    virtual void release() = 0;
    // The board refused the phrase last answered: a kept phrase is
    // forgotten, so that the next challenge asks again.
    virtual void refused() {}
};

// Installs the source (null: none, every challenge is aborted); returns the
// one installed before.
PassPhraseSource* setPassPhraseSource(PassPhraseSource* source);

constexpr int kPassPhraseDigestSize = 16;

// The provider that every open of the link hands on: asks the source, then
// (re)registers the link's messages; with a phrase the buffer takes its MD5
// digest, without one the pending link request is aborted and the buffer
// keeps what it held. Returns the 16-byte buffer (zero until a phrase was
// entered).
const std::uint8_t* passPhraseDigest();

// The board dropped the link after the phrase's digest answered its
// challenge: tells the source the phrase was refused.
void passPhraseRefused();
