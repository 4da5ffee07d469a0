/*
 * Checks the network adapter address, the process user and the debugger test. The address tests
 * write a small directory tree and pass its path to GetNetAdapterAddress, so their result does not
 * depend on the interfaces of the machine.
 */
#include "libmain/util/sysidentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A stand-in for the kernel's interface list.
class FakeNetDir {
public:
    void Add(const QString& name, int index, const QString& address, int type = 1)
    {
        QDir(dir_.path()).mkpath(name);
        Write(name + "/ifindex", QString::number(index));
        Write(name + "/address", address);
        Write(name + "/type", QString::number(type));
    }
    QString Path() const { return dir_.path(); }

private:
    void Write(const QString& file, const QString& text)
    {
        QFile f(dir_.filePath(file));
        // ASSERT_TRUE returns from the function it stands in, which therefore has to be void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8() + "\n");
    }
    QTemporaryDir dir_;
};

TEST(GetNetAdapterAddress, takes_the_lowest_indexed_interface_that_is_no_loopback)
{
    FakeNetDir net;
    net.Add("lo", 1, "00:00:00:00:00:00", 772);
    net.Add("wlan0", 3, "aa:bb:cc:dd:ee:01");
    // Added after wlan0 but with index 2 against 3, so the index decides and not the order of
    // creation. tun0 has a lower index still, but no address.
    net.Add("eth0", 2, "0a:1b:2c:3d:4e:5f");
    net.Add("tun0", 0, "");
    EXPECT_EQ(GetNetAdapterAddress(net.Path()), "0A-1B-2C-3D-4E-5F");
}

TEST(GetNetAdapterAddress, is_empty_without_a_usable_interface)
{
    FakeNetDir net;
    net.Add("lo", 1, "00:00:00:00:00:00", 772);
    // Twenty bytes long, so it does not count as an adapter address.
    net.Add("ib0", 2, "80:00:00:48:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01");
    EXPECT_EQ(GetNetAdapterAddress(net.Path()), "");
    EXPECT_EQ(GetNetAdapterAddress("/nonexistent"), "");
}

TEST(GetWindowsUser, gives_the_process_user_and_the_computer_as_domain)
{
    // Starts filled to show that the call clears it.
    QString user, other = "x", domain;
    ASSERT_TRUE(GetWindowsUser(user, other, domain));
    EXPECT_EQ(user, QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(domain, GetComputerNameStr());
}

TEST(RunningUnderDebugger, is_decided_once)
{
    EXPECT_EQ(RunningUnderDebugger(), RunningUnderDebugger());
}

} // namespace
