#pragma once

#include <cstddef>
#include <cstdint>

// Bodies of the server's fuzz targets, shared with server_tests (corpus replay).

// Input: one request packet, in which "\x01A" and "\x01B" stand for the account IDs of two known
// players and "\x01F" and "\x01G" for their friend IDs. Every answer must parse, and no answer
// may carry an account ID but a new account's own.
void FuzzServerRequests(const uint8_t* data, size_t size);

// Input: the path part of an HTTP request below a served folder. The lookup gives a regular file
// inside that folder or nothing.
void FuzzHttpFileLookup(const uint8_t* data, size_t size);
