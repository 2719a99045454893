// A stand-in web browser for the online-document tests: writes its first
// argument into arg_recorder.txt beside itself.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    char* slash = std::strrchr(path, '\\');
    if (!slash)
        return 1;
    std::strcpy(slash + 1, "arg_recorder.tmp");
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    if (argc > 1)
        std::fputs(argv[1], out);
    std::fclose(out);
    // Renamed when complete, so the test never reads half a file.
    char done[MAX_PATH];
    std::strcpy(done, path);
    std::strcpy(std::strrchr(done, '\\') + 1, "arg_recorder.txt");
    return MoveFileExA(path, done, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
