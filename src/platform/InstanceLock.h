#pragma once
// One running copy of the program per machine: a lock file that the running copy holds for its
// whole run.
#include "platform/Types.h"

enum class TInstanceState {
    Free,          // this process holds the lock now
    SameUser,      // a copy of this user runs
    OtherUser,     // a copy of another user runs
    Unprotected,   // the lock file could not be used: the start goes on without the check
};

class TInstanceLock {
public:
    explicit TInstanceLock(const UnicodeString& path);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    TInstanceState State() const { return state_; }
    // The user of the copy that holds the lock (SameUser, OtherUser), else -1.
    long HolderUid() const { return holder_; }

private:
    int fd_ = -1;
    TInstanceState state_ = TInstanceState::Unprotected;
    long holder_ = -1;
};

// $MIRVALE_LOCK_FILE when set, else /tmp/MirvaleAutoMain.lock (shared by every user of the machine).
UnicodeString InstanceLockPath();
