// Recovery after an error: the first error of a declaration or a statement
// is the only message about it. Every later message of the construct is a
// cascade of that one, so it is held back; the construct is read on to its
// end (its ';', or the '}' that closes it), quietly, and the next construct
// starts with a clean slate. Constructs nest (a statement in a block in a
// function's declaration): the error belongs to the innermost one open, and
// recovery ends with that one.
#pragma once

struct sError;

// One declaration or statement being read. A construct that starts while
// the one before it still owes its end reads that end first.
class ConstructScope {
public:
    ConstructScope();
    ~ConstructScope();
    ConstructScope(const ConstructScope&) = delete;
    ConstructScope& operator=(const ConstructScope&) = delete;

    // Whether the end of the construct before this one was read first.
    bool readPastRest() const { return readPastRest_; }

private:
    bool readPastRest_ = false;
};

// A directive line read in the middle of a construct: no part of it, so
// its messages are neither held nor start a recovery.
class OutsideConstructs {
public:
    OutsideConstructs();
    ~OutsideConstructs();
    OutsideConstructs(const OutsideConstructs&) = delete;
    OutsideConstructs& operator=(const OutsideConstructs&) = delete;

private:
    int depth_;
    bool holding_;
};

// Whether a message now would be a cascade of an error already listed for
// the construct being read (it is then not listed).
bool holdsMessages();
// A warning was listed: should the construct it belongs to turn out to
// hold an error, the warning goes again (the error is the one message).
void noteWarningListed(sError* entry);
// An error was listed: the innermost open construct recovers from it.
void noteErrorListed();
// An error that is not listed (a name said already): what the construct
// does with it would only be a cascade, so the rest of it says nothing.
void holdRestOfConstruct();
// An error whose recovery is done where it was said (a missing '}'
// supplied): nothing is held, and the constructs read on as written.
void noteErrorMended();
// A ';' or '}' that ends a construct was read.
void noteConstructEnd();
// Whether an undeclared name is said here: once per function (per
// top-level declaration), and never for a name that recovery read past
// (a declaration the error left undone would declare it).
bool sayUndeclaredName(const char* name);
// Every open construct ends where the cursor stands, without reading on
// (a function body that ends early): the message said is the one, and the
// constructs around it close quietly. endAbandonedConstructs() once they
// are closed.
void abandonConstructs();
bool constructsAbandoned();
void endAbandonedConstructs();
// After an error in a block that stands inside an expression (a
// waitfordone's entries): the rest of the block read past, up to the '}'
// that closes it, so that the '}' is not taken for another block's end.
void readRestOfBlock();
// A compile's start: no construct open, nothing held.
void resetConstructRecovery();
