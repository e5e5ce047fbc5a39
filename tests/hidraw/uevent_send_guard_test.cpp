// A uevent sent to a monitor socket whose program closed it after umockdev
// connected is taken as handed over; every other failed send still fails.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvane::hidraw {
namespace {

// sendmsg as umockdev's library finds it: by name, in the whole program.
ssize_t library_sendmsg(int fd, const msghdr *message, int flags) {
    using Send = ssize_t (*)(int, const msghdr *, int);
    static const Send found = reinterpret_cast<Send>(dlsym(RTLD_DEFAULT, "sendmsg"));
    return found(fd, message, flags);
}

// A listener's socket and one connected to it as umockdev connects.
class Listener : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = morvane::testing::make_temp_folder("uevent-guard-");
        path_ = folder_ + "/event1";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        listener_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(listener_, 0);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        sender_ = socket(AF_UNIX, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(sender_, 0);
        ASSERT_EQ(connect(sender_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    void TearDown() override {
        if (sender_ >= 0)
            close(sender_);
        if (listener_ >= 0)
            close(listener_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }

    ssize_t send(std::string text) {
        iovec piece{text.data(), text.size()};
        msghdr message{};
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        errno = 0;
        return library_sendmsg(sender_, &message, 0);
    }

    std::string folder_, path_;
    int listener_ = -1;
    int sender_ = -1;
};

// ... after which the listener closes its socket. (The first send then fails;
// the socket is no longer connected after it.)
class ClosedListener : public Listener {
  protected:
    void SetUp() override {
        Listener::SetUp();
        close(listener_);
        listener_ = -1;
    }
};

// ... whose listener keeps its socket open but reads nothing until its queue
// is full; a send then fails with EAGAIN, the sender not blocking.
class FullListener : public Listener {
  protected:
    void SetUp() override {
        Listener::SetUp();
        if (HasFatalFailure())
            return;
        for (int queued = 0; send("hello, listener") >= 0; ++queued)
            ASSERT_LT(queued, 100000) << "the listener's queue never filled up";
        ASSERT_EQ(errno, EAGAIN);
    }
};

TEST_F(ClosedListener, AUeventIsTakenAsHandedOver) {
    const std::string uevent("libudev\0\xfe\xed\xca\xfe", 12);
    EXPECT_EQ(send(uevent), static_cast<ssize_t>(uevent.size()));
}

TEST_F(ClosedListener, AShorterMessageStillFailsWithItsError) {
    EXPECT_EQ(send("libude"), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST_F(ClosedListener, AnotherMessageStillFailsWithItsError) {
    EXPECT_EQ(send("hello, listener"), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST_F(FullListener, AUeventStillFailsWithItsError) {
    const std::string uevent("libudev\0\xfe\xed\xca\xfe", 12);
    EXPECT_EQ(send(uevent), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST(UeventSend, AFailureOtherThanAClosedListenerStillFails) {
    const std::string uevent("libudev\0\xfe\xed\xca\xfe", 12);
    iovec piece{const_cast<char *>(uevent.data()), uevent.size()};
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    EXPECT_EQ(library_sendmsg(-1, &message, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace morvane::hidraw
