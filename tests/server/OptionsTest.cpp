// marquelin-server's options: the command line and --config files read
// through the one option table, in the order given.
#include "support/TempDir.h"
#include "server/Options.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Parses `arguments` after writing `config` to the file `path`.
ParsedOptions Parse(std::vector<std::string> arguments, const std::string& path, const std::string& config)
{
    std::ofstream(path, std::ios::trunc) << config;
    std::vector<char*> argv{const_cast<char*>("marquelin-server")};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    return ParseServerOptions(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(ServerOptions, AConfigFileSetsTheSameOptionsAndLaterOnesWin)
{
    testing_support::TempDir folder;
    const std::string path = folder.File("server.conf");
    const ParsedOptions p = Parse({"--https-port", "1", "--config", path, "--relay-port", "7"}, path,
                                  "# the service's options\n\ndata /var/lib/marquelin\nhttps-port 9000\r\n"
                                  "  relay-port = 9001\n--host a.example\nhost\tb.example\n"
                                  "smtp smtps://user:pass#word@mail.example:465\nmail-from a@example.org\nproxy-protocol\n");
    ASSERT_TRUE(p.options) << p.message;
    EXPECT_EQ(p.options->dataDir, "/var/lib/marquelin");
    EXPECT_EQ(p.options->httpsPort, 9000);  // the file's, given after the command line's
    EXPECT_EQ(p.options->relayPort, 7);     // the command line's, given after the file
    EXPECT_EQ(p.options->hosts, (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(p.options->smtpUrl, "smtps://user:pass#word@mail.example:465");
    EXPECT_TRUE(p.options->proxyProtocol) << "a flag, given without a value";
}

TEST(ServerOptions, AFaultyConfigLineIsNamedAndNothingStarts)
{
    testing_support::TempDir folder;
    const std::string path = folder.File("server.conf");
    const std::pair<std::string, std::string> cases[] = {
        {"data /srv\nhttps-prot 443\n", ":2: unknown option --https-prot"},
        {"https-port 70000\n", ":1: bad value for --https-port: 70000"},
        {"\n\nlisten\n", ":3: --listen needs a value"},
        {"config /etc/marquelin/other.conf\n", ":1: unknown option --config"},
    };
    for (const auto& [config, error] : cases)
        EXPECT_EQ(Parse({"--data", "/srv", "--config", path}, path, config).message, path + error) << config;
    EXPECT_EQ(Parse({"--data", "/srv", "--config", "/nonexistent/server.conf"}, path, "").message,
              "cannot read /nonexistent/server.conf: No such file or directory");
    EXPECT_EQ(Parse({"--data", "/srv", "--database", "/srv/marquelin.db"}, path, "").message,
              "--database takes a postgresql:// URL");
}
