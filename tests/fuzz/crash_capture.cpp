#include "tests/fuzz/crash_capture.h"

#include <windows.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

namespace {

// Room the exception filter still has after a stack overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;

char gOutFolder[MAX_PATH];
char gDriver[64];
unsigned gHangMilliseconds = 20000;

// The running input; the filter and the watchdog read these without locks,
// so they are published before the generation moves.
const std::string* gInput = nullptr;
char gFindingBase[MAX_PATH + 96];
std::atomic<uint64_t> gGeneration{0};
std::atomic<ULONGLONG> gInputStart{0};
std::atomic<ULONGLONG> gInputStartCpu{0};
HANDLE gMainThread = nullptr;
std::atomic<bool> gArmed{false};
std::atomic<bool> gCaptured{false};
std::atomic<bool> gStackOverflow{false};

void writeWholeFile(const char* path, const char* bytes, size_t count)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    while (count > 0) {
        const DWORD piece = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
        if (!WriteFile(file, bytes, piece, &written, nullptr) || written == 0)
            break;
        bytes += written;
        count -= written;
    }
    CloseHandle(file);
}

// Writes the finding once and ends the process; a second fault while the
// first is written (another thread, or the filter itself) just ends it.
[[noreturn]] void captureAndExit(const char* reason, int code)
{
    if (!gCaptured.exchange(true))
        writeFinding(reason);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s (%s)\n", gDriver, reason, gFindingBase);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) {
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers)
{
    static char reason[160];
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    std::snprintf(reason, sizeof reason, "structured exception 0x%08lX at %p", record->ExceptionCode,
                  record->ExceptionAddress);
    captureAndExit(reason, kExitCrash);
}

// A stack overflow leaves too little stack to write anything: the faulting
// thread only raises a flag and spins, and the watchdog, on its own stack,
// writes the finding.
LONG WINAPI onStackOverflow(EXCEPTION_POINTERS* pointers)
{
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    gStackOverflow.store(true);
    for (;;) {
    }
}

void onTerminate()
{
    captureAndExit("std::terminate called", kExitCrash);
}

// Milliseconds of processor time the main thread has used; on a busy
// machine a slow input is not a hang, a spinning one is. False when the
// system cannot say: a wall-clock reading in its place would be compared
// with a processor-time start.
bool mainThreadCpu(ULONGLONG& milliseconds)
{
    FILETIME created, exited, kernel, user;
    if (!gMainThread || !GetThreadTimes(gMainThread, &created, &exited, &kernel, &user))
        return false;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10000u;
    };
    milliseconds = ticks(kernel) + ticks(user);
    return true;
}

// Whether more than bound passed from start to now; a start past now (the
// next input armed after now was read) is no time at all.
bool ranPast(ULONGLONG start, ULONGLONG now, ULONGLONG bound)
{
    return now > start && now - start > bound;
}

void watchForHangs()
{
    uint64_t seen = 0;
    for (;;) {
        Sleep(100);
        if (gStackOverflow.load())
            captureAndExit("structured exception 0xC00000FD (stack overflow)", kExitCrash);
        const uint64_t generation = gGeneration.load();
        if (!gArmed.load() || generation != seen) {
            seen = generation;
            continue;
        }
        // The starts before the clocks, and the input still the same one
        // after them: a clock read before a start of the next input would
        // make that input look as old as the unsigned difference wraps to.
        const ULONGLONG startCpu = gInputStartCpu.load();
        const ULONGLONG startWall = gInputStart.load();
        ULONGLONG cpu = 0;
        const bool haveCpu = mainThreadCpu(cpu);
        const ULONGLONG wall = GetTickCount64();
        if (!gArmed.load() || gGeneration.load() != generation)
            continue;
        // The processor time bound, or ten times it in wall time for a
        // reader that waits instead of spinning.
        if ((haveCpu && ranPast(startCpu, cpu, gHangMilliseconds)) ||
            ranPast(startWall, wall, 10ull * gHangMilliseconds))
            captureAndExit("hang: the input ran past the time bound", kExitHang);
    }
}

}  // namespace

void installCrashCapture(const std::string& outFolder, const char* driver, unsigned hangSeconds)
{
    lstrcpynA(gOutFolder, outFolder.c_str(), sizeof gOutFolder);
    lstrcpynA(gDriver, driver, sizeof gDriver);
    gHangMilliseconds = hangSeconds * 1000u;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gMainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ULONG guarantee = kStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
    AddVectoredExceptionHandler(1, onStackOverflow);
    SetUnhandledExceptionFilter(onUnhandledException);
    std::set_terminate(onTerminate);
    std::thread(watchForHangs).detach();
}

void armInput(uint64_t seed, uint64_t index, const std::string& input)
{
    gArmed = false;
    gInput = &input;
    std::snprintf(gFindingBase, sizeof gFindingBase, "%s%s-%" PRIu64 "-%" PRIu64, gOutFolder, gDriver, seed, index);
    gInputStart = GetTickCount64();
    // A start the system cannot read leaves the input to the wall-time bound.
    ULONGLONG cpu = 0;
    gInputStartCpu = mainThreadCpu(cpu) ? cpu : ~0ull;
    ++gGeneration;
    gArmed = true;
}

void disarmInput()
{
    gArmed = false;
}

void writeFinding(const char* reason)
{
    char path[sizeof gFindingBase + 8];
    std::snprintf(path, sizeof path, "%s.in", gFindingBase);
    if (gInput)
        writeWholeFile(path, gInput->data(), gInput->size());
    std::snprintf(path, sizeof path, "%s.txt", gFindingBase);
    writeWholeFile(path, reason, std::strlen(reason));
}
