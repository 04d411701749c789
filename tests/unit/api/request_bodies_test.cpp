// The request bodies byte for byte: compact, keys in order, texts exactly as given.
#include "api/request_bodies.hpp"

#include <gtest/gtest.h>

namespace velmor::api {
namespace {

TEST(RequestBodies, AreCompactJsonWithTheTextsExactlyAsGiven) {
    EXPECT_EQ(sign_in_body("a@b.c", "secret"), R"({"email":"a@b.c","password":"secret"})");
    EXPECT_EQ(sign_in_body(" A@B.C ", "p\"w\\d\n\t\x01\x7F/\xC3\xA9"),
              "{\"email\":\" A@B.C \",\"password\":\"p\\\"w\\\\d\\n\\t\\u0001\x7F/\xC3\xA9\"}");
    EXPECT_EQ(sign_in_body("", ""), R"({"email":"","password":""})");
    EXPECT_EQ(refresh_token_body("r.t-1"), R"({"refreshToken":"r.t-1"})");
}

}  // namespace
}  // namespace velmor::api
