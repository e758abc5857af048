// SPDX-License-Identifier: MIT
#include "gateway/options/gateway_options.h"

#include "gateway/options/option_table.h"
#include "support/application.h"
#include "support/built_files.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace
{

using plc::GatewayLine;
using testing::HasSubstr;

class GatewayOptions : public testing::Test
{
protected:
    GatewayOptions()
    {
        test::needApplication();
        write("list.csv", "name,area,address,type\nspeed,9,100,int16\n");
    }

    QString path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    void write(const char* name, const char* text, bool isSecret = true) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.setPermissions(isSecret ? QFile::ReadOwner | QFile::WriteOwner
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }

    /// \return what comes of all that is needed and \a more
    GatewayLine parse(const QStringList& more) const
    {
        return plc::parseGatewayLine(
            QString(QStringLiteral("plcgateway --controller 10.0.0.1 --broker mq")).split(QLatin1Char(' ')) +
            QStringList{QStringLiteral("--vars"), path("list.csv"), QStringLiteral("--state"),
                        path("state")} +
            more);
    }

    GatewayLine parse(const char* more) const
    {
        return parse(QString::fromLatin1(more).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }

    std::string refusal(const GatewayLine& line) const
    {
        EXPECT_EQ(line.wish, GatewayLine::Refuse);
        return line.text.toStdString();
    }

    QTemporaryDir m_folder;
};

TEST_F(GatewayOptions, ReadTheList)
{
    const auto line = parse("--format json");
    ASSERT_EQ(line.wish, GatewayLine::Run) << line.text.toStdString();
    ASSERT_EQ(line.options.variables.size(), 1u);
    EXPECT_EQ(line.options.prefix.toStdString(), "plc/10.0.0.1");
    EXPECT_EQ(plc::brokerPort(line.options.broker), 1883);
}

TEST_F(GatewayOptions, OfTheCommandLineGoBeforeThoseOfTheFile)
{
    write("line.conf", "format = json\nprefix = plant/a\npoll = 50\n");
    const auto line = parse(
        {QStringLiteral("--config"), path("line.conf"), QStringLiteral("--poll"), QStringLiteral("70")});
    ASSERT_EQ(line.wish, GatewayLine::Run) << line.text.toStdString();
    EXPECT_EQ(line.options.prefix.toStdString(), "plant/a");
    EXPECT_EQ(line.options.controller.pollMs, 70);
}

TEST_F(GatewayOptions, NameTheFileOfAWrongLine)
{
    write("line.conf", "\nfromat = json\n");
    EXPECT_THAT(refusal(parse({QStringLiteral("--config"), path("line.conf")})),
                HasSubstr("line.conf: line 2: there is no \"fromat\""));
}

TEST_F(GatewayOptions, OfTheOtherFormatAreRefused)
{
    EXPECT_THAT(refusal(parse("--format json --group g")),
                HasSubstr("--group belongs to --format sparkplug"));
    EXPECT_THAT(refusal(parse("--format sparkplug --group g")), HasSubstr("--node is missing"));
    EXPECT_THAT(refusal(parse("--format sparkplug --group g/h --node n")), HasSubstr("without + / and #"));
    EXPECT_THAT(refusal(parse("--format json --prefix a/#")), HasSubstr("--prefix a/#"));
    EXPECT_THAT(refusal(parse("--format xml")), HasSubstr("json or sparkplug"));
}

TEST_F(GatewayOptions, AreRefusedWhereMqttTakesNoSuchText)
{
    const QStringList json = {QStringLiteral("--format"), QStringLiteral("json")};
    const QStringList sparkplug = {QStringLiteral("--format"), QStringLiteral("sparkplug"),
                                   QStringLiteral("--group"),  QStringLiteral("g"),
                                   QStringLiteral("--node"),   QStringLiteral("n\t1")};
    EXPECT_THAT(refusal(parse(json + QStringList{QStringLiteral("--prefix"), QStringLiteral("a\nb")})),
                HasSubstr("--prefix a.b: at most 1000 bytes are expected, and no control characters"));
    EXPECT_THAT(
        refusal(parse(json + QStringList{QStringLiteral("--client-id"), QString(1001, QLatin1Char('x'))})),
        HasSubstr("at most 1000 bytes"));
    EXPECT_THAT(refusal(parse(sparkplug)), HasSubstr("--node n.1: "));
    EXPECT_EQ(parse(json + QStringList{QStringLiteral("--prefix"), QString(1000, QLatin1Char('x'))}).wish,
              GatewayLine::Run);
}

TEST_F(GatewayOptions, OfTwoPartsOfAListDoNotPublishToTheSameTopics)
{
    EXPECT_EQ(parse("--format json --part 2/4").options.prefix.toStdString(), "plc/10.0.0.1/2");
    EXPECT_EQ(parse("--format json --part 2/4 --prefix a").options.prefix.toStdString(), "a");
    EXPECT_THAT(refusal(parse("--format json --part 5/4")),
                HasSubstr("--part: \"5/4\" is no part of a list"));
}

TEST_F(GatewayOptions, OfTheExampleAreRight)
{
    const QString example =
        QString::fromUtf8(testsDirectory()) + QStringLiteral("/../examples/gateway/line1.ini");
    const auto line = plc::parseGatewayLine({QStringLiteral("plcgateway"), QStringLiteral("--config"),
                                             example, QStringLiteral("--state"), m_folder.path()});
    ASSERT_EQ(line.wish, GatewayLine::Run) << line.text.toStdString();
    EXPECT_EQ(line.options.prefix.toStdString(), "plant/line1");
    EXPECT_EQ(line.options.variables.size(), 6u);
    EXPECT_EQ(line.options.variables.at(0).deadband, 0.2);
}

TEST_F(GatewayOptions, AreNotNeededToAskForTheStatusOfOthers)
{
    const auto line = plc::parseGatewayLine({QStringLiteral("plcgateway"), QStringLiteral("--status"),
                                             QStringLiteral("line1"), QStringLiteral("--json")});
    EXPECT_EQ(line.wish, GatewayLine::ShowStatus);
    EXPECT_EQ(line.names, QStringList{QStringLiteral("line1")});
    EXPECT_TRUE(line.isJson);
    EXPECT_THAT(refusal(parse("--format json --json")), HasSubstr("--json says how --status is shown"));
}

TEST_F(GatewayOptions, TakeALoginThatNobodyElseCanRead)
{
    write("login", "anna\nsecret word\n");
    const auto line =
        parse({QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--login"), path("login")});
    EXPECT_EQ(line.options.broker.user.toStdString(), "anna");
    EXPECT_EQ(line.options.broker.password.toStdString(), "secret word");
}

TEST_F(GatewayOptions, RefuseALoginThatOthersCanRead)
{
    write("login", "anna\nsecret\n", false);
    const auto line =
        parse({QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--login"), path("login")});
    EXPECT_THAT(refusal(line), testing::AllOf(HasSubstr("others than its owner"), HasSubstr("chmod 600")));
    EXPECT_THAT(refusal(line), testing::Not(HasSubstr("secret")));
}

TEST_F(GatewayOptions, RefuseACertificateWithoutAnAuthority)
{
    EXPECT_THAT(refusal(parse("--format json --cert c")), HasSubstr("--cert and --key belong together"));
    EXPECT_THAT(refusal(parse("--format json --cert c --key k")), HasSubstr("--cert takes --ca"));
    EXPECT_THAT(refusal(parse("--format json --ca /nowhere/ca")),
                HasSubstr("--ca /nowhere/ca: cannot be read"));
}

TEST_F(GatewayOptions, RefuseAnAuthorityThatIsNoCertificate)
{
    const QStringList format = {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--ca")};
    write("words", "these are words\n");
    EXPECT_THAT(refusal(parse(format + QStringList(path("words")))),
                HasSubstr("words: holds no PEM certificate; give a file"));
    write("key", "-----BEGIN PRIVATE KEY-----\n");
    EXPECT_THAT(refusal(parse(format + QStringList(path("key")))), HasSubstr("holds no PEM certificate"));
    write("ca", "Subject: us\n-----BEGIN CERTIFICATE-----\n");
    EXPECT_EQ(parse(format + QStringList(path("ca"))).wish, GatewayLine::Run);
}

TEST_F(GatewayOptions, RefuseAStateThatIsAFileOrLiesBelowOne)
{
    const QStringList format = {QStringLiteral("--format"), QStringLiteral("json"),
                                QStringLiteral("--state")};
    for (const char* state : {"list.csv", "list.csv/below/it"})
        EXPECT_THAT(refusal(parse(format + QStringList(path(state)))),
                    HasSubstr("list.csv is a file; give a folder"));
    EXPECT_EQ(parse(format + QStringList(path("new/folder"))).wish, GatewayLine::Run);
    EXPECT_FALSE(QFile::exists(path("new")));
}

TEST_F(GatewayOptions, RefuseAStateThatCannotBeMade)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write everywhere";
    EXPECT_THAT(refusal(parse("--format json --state /plcgateway-state")), HasSubstr("cannot be made"));
}

TEST_F(GatewayOptions, HaveALineOfHelpAndAnExampleEach)
{
    const auto help = plc::parseGatewayLine({QStringLiteral("plcgateway"), QStringLiteral("--help")});
    for (const plc::GatewayOptionRow& row : plc::gatewayOptionRows()) {
        EXPECT_THAT(help.text.toStdString(), HasSubstr(std::string("--") + row.name));
        EXPECT_STRNE(row.help, "");
        EXPECT_STRNE(row.example, "");
    }
}

} // namespace
