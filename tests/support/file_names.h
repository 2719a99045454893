// Test support: the other names a file has besides the one it was written
// under: its 8.3 short name, a drive letter naming its folder (as SUBST
// makes), a folder link, and under Wine the Z: name of a C: file.
#pragma once

#include <string>

// The short (8.3) name of an existing path; empty when the system gives none.
std::string shortNameOf(const std::string& path);

// Under Wine, the path through drive Z: (the host's root); empty elsewhere.
std::string hostDriveNameOf(const std::string& path);

// A drive letter naming a folder for its lifetime: under Wine a link among
// the prefix's drives, elsewhere DefineDosDevice.
class FolderDrive {
public:
    explicit FolderDrive(const std::string& folder);
    ~FolderDrive();
    FolderDrive(const FolderDrive&) = delete;
    FolderDrive& operator=(const FolderDrive&) = delete;
    // "Q:\" and so on; empty when no letter could be made.
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string hostLink_;
};

// A folder link (at linkPath, which must not exist) to a folder for its
// lifetime: under Wine a symbolic link on the host, elsewhere
// CreateSymbolicLink.
class FolderLink {
public:
    FolderLink(const std::string& linkPath, const std::string& folder);
    ~FolderLink();
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;
    bool made() const { return made_; }

private:
    std::string path_;
    std::string hostLink_;
    bool made_ = false;
};
