/*
 * Checks how a direction request is answered: Execute starts it, the answer arrives later while
 * WaitFor runs the event loop, and results stay readable by index until DeleteResults. The
 * RouterUrl setting chooses the router: without it the answer comes offline, with a web address it
 * comes over HTTP, here from a small server inside the test. The fixture builds a new TTempConfig
 * for each test.
 */
#include "link/Regutils.h"
#include "map/GMDirection.h"
#include "platform/Exception.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds or a generous limit passes.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met by the last round of events still counts
    // when the time is up.
    return done();
}

class DirectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object comes first, because the event loop that delivers the answers
        // needs one.
        TestCoreApp();
        ASSERT_TRUE(config.IsValid());
    }
    TTempConfig config;
};

TEST_F(DirectionTest, TheOfflineRouterAnswersLaterWithTheRouteThroughThePointsInOrder)
{
    TGMDirection d(nullptr);
    d.DirectionsRequest.Origin = {55, 37};
    d.DirectionsRequest.Waypoints = {{{55.1, 37.1}, false, "a"}, {{55.2, 37.0}, false, "b"}};
    d.DirectionsRequest.Destination = {55.3, 37.2};
    int answers = 0;
    d.OnDirectionsChange = [&](TGMDirection* sender) {
        EXPECT_EQ(sender, &d);
        ++answers;
    };
    ASSERT_TRUE(d.Execute());
    EXPECT_FALSE(d.Execute()); // one request at a time
    EXPECT_EQ(answers, 0);     // never answered from inside Execute
    ASSERT_TRUE(WaitFor([&] { return answers == 1; }));
    ASSERT_EQ(d.DirectionsResultCount(), 1);
    const TDirectionsResult& r = d.DirectionsResult(0);
    EXPECT_EQ(r.Status, dsOK);
    EXPECT_EQ(r.OverviewPath, (std::vector<TLatLng>{{55, 37}, {55.1, 37.1}, {55.2, 37.0}, {55.3, 37.2}}));
    ASSERT_EQ(r.Legs.size(), 3u);
    // The first leg goes 0.1 degree north (about 11.1 km) and 0.1 degree east (about 6.4 km at
    // this latitude), so roughly 12.8 km. The tolerance leaves room for the choice of earth
    // radius.
    EXPECT_NEAR(r.Legs[0].DistanceMetres, 12900, 300);
    d.DeleteResults();
    EXPECT_EQ(d.DirectionsResultCount(), 0);
    EXPECT_THROW(d.DirectionsResult(0), Exception);
}

TEST_F(DirectionTest, AnAnswerForADirectionThatIsGoneIsDropped)
{
    auto* d = new TGMDirection(nullptr);
    bool called = false;
    d->OnDirectionsChange = [&](TGMDirection*) { called = true; };
    // Leaves an answer pending; the delete comes before the event loop has had a chance to deliver
    // it.
    d->Execute();
    delete d;
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// A configured router address is asked; its answer is read and checked.
TEST_F(DirectionTest, AConfiguredRouterIsAskedAndItsAnswerRead)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    // The router's pairs put longitude first: [37,55] must come out as latitude 55, longitude 37.
    // The handler below holds body by reference, so a later assignment changes the next answer.
    QByteArray body = R"({"code":"Ok","routes":[{"geometry":{"coordinates":[[37,55],[37.05,55.02],[37.2,55.3]]},)"
                      R"("legs":[{"distance":1234.5}]}]})";
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&request, s, &body] {
            request += s->readAll();
            // A request may arrive in several pieces; the blank line marks the end of its headers,
            // and only then is it answered.
            if (!request.contains("\r\n\r\n"))
                return;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the pending bytes are written, so the answer is not cut short.
            s->disconnectFromHost();
        });
    });
    WriteRegStr(QStringLiteral("Map"), QStringLiteral("RouterUrl"),
                QStringLiteral("http://127.0.0.1:%1/osrm").arg(server.serverPort()));

    TGMDirection d(nullptr);
    d.DirectionsRequest.Origin = {55, 37};
    d.DirectionsRequest.Destination = {55.3, 37.2};
    ASSERT_TRUE(d.Execute());
    ASSERT_TRUE(WaitFor([&] { return d.DirectionsResultCount() == 1; }));
    // Places go into the address with seven decimals, longitude before latitude, origin first.
    EXPECT_TRUE(request.startsWith("GET /osrm/route/v1/driving/37.0000000,55.0000000;37.2000000,55.3000000?"))
        << request.constData();
    const TDirectionsResult& r = d.DirectionsResult(0);
    EXPECT_EQ(r.Status, dsOK);
    EXPECT_EQ(r.OverviewPath, (std::vector<TLatLng>{{55, 37}, {55.02, 37.05}, {55.3, 37.2}}));
    ASSERT_EQ(r.Legs.size(), 1u);
    EXPECT_EQ(r.Legs[0].DistanceMetres, 1234.5);

    // A refusal and a broken answer give a failed status, not a route.
    const QByteArray failures[] = {
        R"({"code":"NoRoute"})",
        "not json",
        R"({"code":"Ok","routes":[{"geometry":{"coordinates":[[1e9,5]]}}]})",
    };
    for (const QByteArray& answer : failures) {
        body = answer;
        // Without this the blank line of the previous request would still be found, and the server
        // would answer before the new headers are complete.
        request.clear();
        // The count must fall back to zero, or the wait below would end at once on the old result.
        d.DeleteResults();
        ASSERT_TRUE(d.Execute());
        ASSERT_TRUE(WaitFor([&] { return d.DirectionsResultCount() == 1; }));
        EXPECT_NE(d.DirectionsResult(0).Status, dsOK) << answer.constData();
        EXPECT_TRUE(d.DirectionsResult(0).OverviewPath.empty());
    }
}

TEST_F(DirectionTest, OnlyAWebAddressMakesARouterOfTheNetwork)
{
    for (const char* url : {"", "   ", "file:///etc/passwd", "ftp://host/x", "not a url"}) {
        WriteRegStr(QStringLiteral("Map"), QStringLiteral("RouterUrl"), QString::fromLatin1(url));
        // The temporary router lives until the end of this statement, and its pointer is only
        // compared with null.
        EXPECT_NE(dynamic_cast<TStraightLineRouter*>(DefaultDirectionsRouter().get()), nullptr) << url;
    }
    WriteRegStr(QStringLiteral("Map"), QStringLiteral("RouterUrl"), QStringLiteral("https://router.example"));
    EXPECT_EQ(dynamic_cast<TStraightLineRouter*>(DefaultDirectionsRouter().get()), nullptr);
}

} // namespace
