// A finished package posted to the online-service stand-in as the form field "uploadData" and
// read back there into the same tree.
#include "distribution/online/HttpConnStatus.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/HttpRequest.h"
#include "distribution/upload/PackageReader.h"
#include "distribution/upload/Uploadblock.h"
#include "tests/distribution/upload/GoldenStream.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/online/OnlineServiceStandIn.h"
#include "tests/support/online/UploadedPackage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps only how the request ended. OnRequestDone stores the result before it raises done, the one
// flag the test waits on.
class DoneReceiver : public CHttpConnStatus {
public:
    void OnStatus(uint32_t) override {}
    void OnProgress(uint32_t, uint32_t) override {}
    void OnRequestDone(bool ok) override {
        success = ok;
        done = true;
    }
    void OnRequestStart() override {}
    void OnSecurityProblem(uint32_t) override {}

    bool done = false;
    bool success = false;
};

TEST(UploadStandInTest, APostedPackageDecodesToTheSameTree) {
    CUploadblock block;
    WriteGoldenStream(block);
    // The tree has to be read before Finish, which replaces the table stream in the block with the
    // compressed, stamped text.
    const auto written = PackageReader::Read(block.GetData(), block.GetLength());
    ASSERT_TRUE(written);
    ASSERT_TRUE(block.Finish());

    OnlineServiceStandIn standIn;
    standIn.SetScript("/servlet/upload", OnlineServiceStandIn::Script(200, "[Upload]\n"));
    QueueExecutor executor;
    CHttpRequest request(executor.Executor());
    CHttpForm form;
    // Finish leaves a text with a zero byte at its end, so the field can be given as a plain C
    // string without a length.
    form.AddField("uploadData", reinterpret_cast<const char*>(block.GetData()));
    DoneReceiver receiver;
    ASSERT_EQ(request.Send(&receiver,
                           standIn.Url(OnlineServiceStandIn::Endpoint::Http,
                                       "/servlet/upload?UploadID=29A3F01"),
                           &form, 1, {}),
              0);
    // The request was given this queue as its executor, so each poll runs the queued work before
    // it looks at done.
    ASSERT_TRUE(WaitUntil([&] {
        executor.RunAll();
        return receiver.done;
    }));
    EXPECT_TRUE(receiver.success);

    const auto requests = standIn.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "UploadID=29A3F01");
    std::string error;
    const auto received = DecodeUploadedPackage(requests[0], &error);
    ASSERT_TRUE(received) << error;
    EXPECT_EQ(*received, *written);

    // Works on a copy. One letter put in right after the equals sign shifts the whole package text
    // by a character, and the error must then name the stamps.
    OnlineServiceStandIn::Request damaged = requests[0];
    damaged.body.insert(damaged.body.find('=') + 1, "A");
    EXPECT_FALSE(DecodeUploadedPackage(damaged, &error));
    EXPECT_NE(error.find("stamps"), std::string::npos) << error;
    // A form that lacks the field is told apart from a damaged package by its own message.
    damaged.body = "other=1";
    EXPECT_FALSE(DecodeUploadedPackage(damaged, &error));
    EXPECT_EQ(error, "no field \"uploadData\"");
}

}  // namespace
