#pragma once

// Plugs GameApp into the Android library's JNI entry points (shell/jni/JniHooks.h): the first
// renderer start creates the one GameApp and launches it; later ones (the GL context was made
// again) reload the texture cache's textures and post "event_come_to_foreground". Frames,
// touches, the back key, pause and resume go to the engine's platform entry points; the host's
// exit request ends the director. Called once from JNI_OnLoad.
void InstallGameAppJniHooks();

// Before the first GameApp: the host's "ResourcePath" becomes a search path and its "WritablePath"
// the writable path. A missing or empty answer keeps the fallback; a relative one is refused with
// a log line.
void UseHostFolders();

// The GameApp the renderer start made (null before the first call).
class GameApp;
GameApp* JniGameApp();
// Destroys that GameApp and forgets the view, so a test can start again.
void ResetJniGameAppForTests();
