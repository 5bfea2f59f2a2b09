#include "context/mime_type.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(MimeTypeTest, SignaturesDecideInListOrder) {
    struct Case {
        std::string body;
        const char* mime;
    };
    const Case cases[] = {
        {"\0asm\x01\0\0\0"s, "application/wasm"},
        {"\x89PNG\r\n\x1A\n"s, "image/png"},
        {"GIF89a"s, "image/gif"},
        {"\xFF\xD8\xFF\xE0"s, "image/jpeg"},
        {"RIFF\0\0\0\0WEBPVP8 "s, "image/webp"},
        {"RIFF\0\0\0\0WAVEfmt "s, "audio/x-wav"},
        {"%PDF-1.7"s, "application/pdf"},
        {"wOF2\0\x01"s, "application/font-woff"},
        {"\x1F\x8B\x08\0"s, "application/gzip"},
        {"PK\x03\x04rest"s, "application/zip"},
        {"PK\x03\x04"s + std::string(26, '\0') + "mimetypeapplication/epub+zip", "application/epub+zip"},
        {"OggS"s + std::string(24, '\0') + "OpusHead", "audio/opus"},
        {"OggS\0\x02"s, "audio/ogg"},
        {"#!AMR\n"s, "audio/amr"},  // before the shell-script test
        // The three text signatures.
        {"  \r\n\t<!DOCTYPE HTML>"s, "text/html"},
        {"<html lang=\"en\">"s, "text/html"},
        {"<b>bold"s, "text/html"},
        {"<!-- note -->"s, "text/html"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>"s, "text/xml"},
        {" \xFF\xFE<?XML"s, "text/xml"},
        {"#!/bin/sh"s, "text/x-shellscript"},
        {"#!x"s, "text/x-shellscript"},
        // No match.
        {"#!"s, ""},
        {"<html"s, ""},  // nothing after the token
        {"<htmlx>"s, ""},
        {"<bx"s, ""},
        {"const a = 1;"s, ""},
        {""s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body));
        EXPECT_EQ(context::sniff_mime_type(c.body), c.mime);
    }
}

TEST(MimeTypeTest, ExtensionRuleIsCaseSensitiveAndDefaultsToHtml) {
    struct Case {
        const char* path;
        const char* mime;
    };
    const Case cases[] = {
        {"assets/a.js", "text/javascript"},
        {"a.mjs", "text/javascript"},
        {"a.css", "text/css"},
        {"a.less", "text/css"},
        {"a.json", "application/json"},
        {"a.jsonld", "application/ld+json"},
        {"a.svg", "image/svg+xml"},
        {"a.txt", "text/plain"},
        {"a.bin", "application/octet-stream"},
        {"a.ico", "image/vnd.microsoft.icon"},
        {"a.csv", "text/csv"},
        {"a.mp4", "video/mp4"},
        {"a.rtf", "application/rtf"},
        {"a.JS", "text/html"},
        {"a.htm", "text/html"},
        {"a.js.map", "text/html"},
        {"font.woff2", "text/html"},
        {"README", "text/html"},
        {"dir.v2/file", "text/html"},
        {"js", "text/javascript"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(context::mime_type_by_extension(c.path), c.mime);
    }
}

TEST(MimeTypeTest, SvgPathsSkipTheSignatures) {
    EXPECT_EQ(context::asset_mime_type("logo.svg", "<html>x"), "image/svg+xml");
    EXPECT_EQ(context::asset_mime_type("logo.SVG", "<html>x"), "text/html");
    EXPECT_EQ(context::asset_mime_type("a.js", "GIF89a"), "image/gif");
    EXPECT_EQ(context::asset_mime_type("a.js", "let x"), "text/javascript");
}

}  // namespace
