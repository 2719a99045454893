// The x exception family: every failure of the IDE and the compiler services
// that is not a compiler diagnostic. Each carries a message number, the raise
// site and the raise time, and knows how to show itself in a message box.
#pragma once

#include <windows.h>

#include <cstdint>

// One record of the construction trail shown in debug mode.
struct ExceptionTrailRecord {
    const char* sourceFile;
    int32_t sourceLine;
    uint32_t raiseTime;
};

constexpr int kExceptionTrailCapacity = 20;
extern ExceptionTrailRecord gExceptionTrail[kExceptionTrailCapacity];
extern int32_t gExceptionTrailCount;

// Message boxes compose their text in a buffer of this size.
constexpr int kExceptionBoxTextSize = 512;

class xErr {
public:
    xErr(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine);
    xErr(const xErr&) = default;   // a copy keeps every field and adds no trail record
    xErr& operator=(const xErr&) = default;
    virtual ~xErr() = default;

    // Shows the text in an error box (caption 5000) and empties the trail.
    virtual void showAsError() const;
    // The same box owned by the given window.
    void showAsError(HWND owner) const;
    // Shows the text in a warning box (caption 5001) and empties the trail.
    virtual void showAsWarning() const;
    // Writes the text (at most size - 1 characters and a zero).
    virtual void getMessage(char* buffer, int size) const;

    uint32_t messageNumber() const { return messageNumber_; }
    const char* sourceFile() const { return sourceFile_; }
    int32_t sourceLine() const { return sourceLine_; }
    uint32_t raiseTime() const { return raiseTime_; }

protected:
    // Appends "\nFile: %s, Line: %d", cut to fit the buffer.
    void appendRaiseSite(char* buffer, int size) const;
    // Appends the trail lines from the next-to-last record back to the first.
    void appendTrail(char* buffer, int size) const;
    // The number text, and in debug mode the raise site and the trail.
    void getBaseMessage(char* buffer, int size) const;
    // Shows a box with the given caption number and text.
    static void showBox(uint32_t captionNumber, const char* text);

private:
    uint32_t messageNumber_;
    const char* sourceFile_;
    int32_t sourceLine_;
    uint32_t raiseTime_;
};

class xUserCancel : public xErr {
public:
    xUserCancel(const char* sourceFile, int32_t sourceLine);
};

class xInternal : public xErr {
public:
    xInternal(const char* sourceFile, int32_t sourceLine);
    // The number text followed by the raise site, always; no trail.
    void getMessage(char* buffer, int size) const override;
};

class xSystem : public xErr {
public:
    xSystem(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine);
};

class xNoMem : public xSystem {
public:
    xNoMem(const char* sourceFile, int32_t sourceLine);
};

class xFileOpen : public xSystem {
public:
    // Keeps its own copy of the file name (null is taken as the empty name).
    xFileOpen(uint32_t messageNumber, const char* fileName, const char* sourceFile,
              int32_t sourceLine);
    // The number text is a format for the file name; debug mode adds the raise site.
    void getMessage(char* buffer, int size) const override;
    const char* fileName() const { return fileName_; }

private:
    char fileName_[260];
};

class xTCErr : public xErr {
public:
    xTCErr(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine);
    // The boxes begin with the text of the current target stage; the trail stays.
    using xErr::showAsError;
    void showAsError() const override;
    void showAsWarning() const override;

private:
    void showWithStage(uint32_t captionNumber) const;
};

// A link request that failed only because the link was closed for a failure
// already reported (ended in its wait by that close, or sent after it): the
// user has that failure's box, so this one shows none. Its catcher's other
// work (the close, leaving debug mode) still runs.
class xTCErrAfterFailure : public xTCErr {
public:
    using xTCErr::xTCErr;
    using xTCErr::showAsError;
    void showAsError() const override {}
    void showAsWarning() const override {}
};

class xCCErrOvflo : public xErr {
public:
    xCCErrOvflo(const char* sourceFile, int32_t sourceLine);
};

class xWatch : public xErr {
public:
    static constexpr int kTextCapacity = 159;

    xWatch(uint32_t messageNumber, const char* sourceFile, int32_t sourceLine);
    // A diagnostic text (cut to 159 characters); the message number is 0.
    xWatch(const char* text, const char* sourceFile, int32_t sourceLine);
    // Its own text when it has one, else the number text.
    void getMessage(char* buffer, int size) const override;
    // An error box with that text; the trail stays.
    using xErr::showAsError;
    void showAsError() const override;
    const char* text() const { return text_; }

private:
    char text_[kTextCapacity + 1] = {};
};

// The resource text number that introduces an xTCErr box for a target stage.
uint32_t targetStageTextNumber(int32_t stage);
