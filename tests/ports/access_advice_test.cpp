// SPDX-License-Identifier: MIT
// The advice beneath "Permission denied" names what would let this user in: the group that owns
// the device where joining it would do, else who may open it.
#include "commands/errors.h"
#include "ports/device_map.h"
#include "ports/failure_detail.h"
#include "tests/support/fake_operator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// A non-root user whose uid and primary gid match neither root nor kDeviceGroup, so only the
// node's other bits, its group bits (once kDeviceGroup is added as a supplementary group) or, in
// OwnFileReadOnly, its owner bits decide.
constexpr uid_t kUser = 4242;
constexpr gid_t kUsersGroup = 4242;
constexpr gid_t kDeviceGroup = 20; // dialout on Debian; the test reads its name from the system

// One row: owner, group and mode are put on the node with chown and chmod; serial picks a serial
// open error over a plain device error, and the table shows the two need different rights (see
// GroupMayWriteOnly against GroupMayNotRead).
struct AccessCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool userInDeviceGroup;
    bool serial;
    std::string advice; // "{path}" and "{group}" stand for the node's path and group name
};

void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

// GroupMayWriteOnly and GroupMayNotRead share a 0620 node, yet only the non-serial failure is told
// to join the group: the group bits grant write but not read, and a serial open needs both.
// RootsGroup gets no join advice even at 0660, AlreadyInTheGroup is already a member of a 0640
// group, and ModeLetsUsIn has a 0666 node whose mode already admits the user.
const AccessCase kCases[] = {
    {"GroupMayWrite", 0, kDeviceGroup, 0660, false, true,
     "Join the group {group} and log in again"},
    {"GroupMayWriteOnly", 0, kDeviceGroup, 0620, false, false,
     "Join the group {group} and log in again"},
    {"GroupMayNotRead", 0, kDeviceGroup, 0620, false, true,
     "Only its owner, root, may use it: ask the administrator for access to {path}"},
    {"OwnerOnly", 0, kDeviceGroup, 0600, false, true,
     "Only its owner, root, may use it: ask the administrator for access to {path}"},
    {"RootsGroup", 0, 0, 0660, false, true,
     "Only its owner, root, may use it: ask the administrator for access to {path}"},
    {"AlreadyInTheGroup", 0, kDeviceGroup, 0640, true, true,
     "Only its owner, root, may use it: ask the administrator for access to {path}"},
    {"OwnFileReadOnly", kUser, kUsersGroup, 0400, false, false,
     "Give yourself the right to use it: chmod u+w {path}"},
    {"ModeLetsUsIn", 0, kDeviceGroup, 0666, false, true,
     "Ask the administrator for access to {path}"},
};

class AccessAdviceTest : public testing::TestWithParam<AccessCase> {
protected:
    // Skips unless root, since chown to owner 0 or to kUser needs privilege; the node is a regular
    // file made by mkstemp, and its descriptor is closed at once because only the path is used.
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "giving a node another owner needs root";
        }
        char name[] = "/tmp/access-advice-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    // path_ stays empty when SetUp skipped or failed before mkstemp succeeded, so there is nothing
    // to unlink.
    void TearDown() override {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    std::string path_;
};

// Replaces the first occurrence of key only; each advice holds each placeholder at most once, so
// "access to {path}" becomes "access to /tmp/access-advice-abc123".
std::string Expand(std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find(key);
    return at == std::string::npos ? text : text.replace(at, key.size(), value);
}

TEST_P(AccessAdviceTest, NamesWhatWouldLetTheUserIn) {
    const AccessCase& c = GetParam();
    ASSERT_EQ(chown(path_.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
    FakeInputs inputs;
    inputs.port = path_;
    // The test runs as root, so who is overwritten with kUser's identity; otherwise root's rights
    // would decide the advice.
    FailureContext context = ContextOf(inputs, DeviceMap(), FailureContext::Value::None);
    context.who = {kUser, kUsersGroup, {}};
    if (c.userInDeviceGroup) {
        context.who.groups.push_back(kDeviceGroup);
    }
    // Both errors carry EACCES, so the reason is "Permission denied" either way and only the
    // advice tells the two paths apart.
    const FailureDetail detail =
        c.serial ? DescribeFailure(SerialPortError(SerialStep::OpenDevice, EACCES), context)
                 : DescribeFailure(DeviceError::FromErrno(EACCES), context);
    EXPECT_EQ(detail.reason, "Permission denied");
    // The group's name is looked up on this system through GroupNameOf rather than written into
    // the table.
    EXPECT_EQ(detail.advice,
              Expand(Expand(c.advice, "{path}", path_), "{group}", GroupNameOf(kDeviceGroup)));
}

// Each instance is named after its case, e.g.
// Nodes/AccessAdviceTest.NamesWhatWouldLetTheUserIn/OwnerOnly.
INSTANTIATE_TEST_SUITE_P(Nodes, AccessAdviceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a node to look at, the advice names the group that owns such devices on Debian.
TEST(AccessAdviceFallbackTest, AMissingNodeGetsTheUsualGroup) {
    // Nothing exists at this path, so the advice falls back to fixed group names: lp for a device
    // error, dialout for a serial open error.
    FakeInputs inputs;
    inputs.port = "/tmp/access-advice-no-such-node";
    const FailureContext context = ContextOf(inputs, DeviceMap(), FailureContext::Value::None);
    EXPECT_EQ(DescribeFailure(DeviceError::FromErrno(EACCES), context).advice,
              "Join the group lp and log in again");
    EXPECT_EQ(DescribeFailure(SerialPortError(SerialStep::OpenDevice, EACCES), context).advice,
              "Join the group dialout and log in again");
}

} // namespace
