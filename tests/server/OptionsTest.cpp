// marquelin-server's options: the command line and --config files read
// through the one option table, in the order given.
#include "TempDir.h"
#include "server/Options.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Parsed {
    ParsedOptions result;
    std::string configPath;
};

// Parses `arguments`, where "CONFIG" stands for a file holding `config`.
Parsed Parse(std::vector<std::string> arguments, const std::string& config = {})
{
    static server_tests::TempDir folder;
    const std::string path = folder.File("server.conf");
    std::ofstream(path, std::ios::trunc) << config;
    std::vector<char*> argv{const_cast<char*>("marquelin-server")};
    for (std::string& argument : arguments) {
        if (argument == "CONFIG")
            argument = path;
        argv.push_back(argument.data());
    }
    return {ParseServerOptions(static_cast<int>(argv.size()), argv.data()), path};
}

}  // namespace

TEST(ServerOptions, AConfigFileSetsTheSameOptionsAndLaterOnesWin)
{
    const Parsed p = Parse({"--https-port", "1", "--config", "CONFIG", "--relay-port", "7"},
                           "# the service's options\n\n"
                           "data /var/lib/marquelin\n"
                           "https-port 9000\r\n"
                           "  relay-port = 9001\n"
                           "--host a.example\n"
                           "host\tb.example\n"
                           "smtp smtps://user:pass#word@mail.example:465\n"
                           "mail-from nao-responda@example.org\n");
    ASSERT_TRUE(p.result.options) << p.result.message;
    const ServerOptions& o = *p.result.options;
    EXPECT_EQ(o.dataDir, "/var/lib/marquelin");
    EXPECT_EQ(o.httpsPort, 9000);  // the file's, given after the command line's
    EXPECT_EQ(o.relayPort, 7);     // the command line's, given after the file
    EXPECT_EQ(o.hosts, (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(o.smtpUrl, "smtps://user:pass#word@mail.example:465");
}

TEST(ServerOptions, AFaultyConfigLineIsNamedAndNothingStarts)
{
    struct Case {
        std::string config;
        std::string error;  // after "FILE:"
    };
    const Case cases[] = {
        {"data /srv\nhttps-prot 443\n", "2: unknown option --https-prot"},
        {"https-port 70000\n", "1: bad value for --https-port: 70000"},
        {"\n\nlisten\n", "3: --listen needs a value"},
        {"config /etc/marquelin/other.conf\n", "1: unknown option --config"},
        {"help 1\n", "1: unknown option --help"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse({"--data", "/srv", "--config", "CONFIG"}, c.config);
        EXPECT_FALSE(p.result.options) << c.config;
        EXPECT_EQ(p.result.message, p.configPath + ":" + c.error) << c.config;
    }
    const ParsedOptions missing = Parse({"--data", "/srv", "--config", "/nonexistent/server.conf"}).result;
    EXPECT_EQ(missing.message, "cannot read /nonexistent/server.conf: No such file or directory");
}
