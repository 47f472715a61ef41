#pragma once

#include <optional>
#include <string>

// The edit boxes' keyboard as a host operation, for hosts that draw their own text input (the
// Android activity): a box that starts editing asks the host to show its input with the box's
// text, limit, input mode and flag, placeholder and return key; the host's answer ends the editing
// on the engine thread. A host without text input gets the editing cancelled on the next frame, so
// no screen waits for an answer that never comes. The desktop keeps the engine's SDL text input
// instead.
void InstallHostTextInput();
void UninstallHostTextInput();

// The host's text input ended with this text, or was cancelled (nullopt). Any thread.
void HostTextInputEnded(const std::optional<std::string>& text);
