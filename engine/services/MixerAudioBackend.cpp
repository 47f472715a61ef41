#include "engine/services/MixerAudioBackend.h"

#include "engine/services/FileUtils.h"
#include "engine/services/OggDecoder.h"

namespace engine {

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<AudioDevice> device)
    : device_(std::move(device)) {
    if (device_ == nullptr) {
        failure_ = "no audio device";
        return;
    }
    open_ = device_->open(AudioMixer::kRate, AudioMixer::kChannels,
                          [this](int16_t* out, int frames) { mixer_.mix(out, frames); });
    failure_ = device_->failure();
}

MixerAudioBackend::~MixerAudioBackend() {
    // The device's thread stops pulling before the mixer it pulls from goes.
    if (device_ != nullptr) {
        device_->close();
    }
}

std::shared_ptr<const SoundBuffer> MixerAudioBackend::load(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    bool found = false;
    const std::string bytes = FileUtils::getInstance()->getFileData(path, &found);
    OggDecoder::Pcm pcm;
    if (!found || !OggDecoder::decode(bytes, pcm)) {
        return nullptr;
    }
    return SoundBuffer::fromPcm(pcm, AudioMixer::kRate);
}

std::shared_ptr<const SoundBuffer> MixerAudioBackend::cached(Cache& cache,
                                                             const std::string& path) {
    auto it = cache.find(path);
    if (it != cache.end()) {
        return it->second;
    }
    // A file that does not load is not remembered: it may be there the next time.
    std::shared_ptr<const SoundBuffer> sound = load(path);
    if (sound != nullptr) {
        cache.emplace(path, sound);
    }
    return sound;
}

unsigned MixerAudioBackend::playEffect(const std::string& path, bool loop) {
    return mixer_.play(cached(effects_, path), loop);
}

void MixerAudioBackend::stopEffect(unsigned id) {
    mixer_.stop(id);
}

void MixerAudioBackend::stopAllEffects() {
    mixer_.stopAll();
}

void MixerAudioBackend::preloadEffect(const std::string& path) {
    cached(effects_, path);
}

void MixerAudioBackend::unloadEffect(const std::string& path) {
    auto it = effects_.find(path);
    if (it == effects_.end()) {
        return;
    }
    mixer_.stopSound(it->second.get());
    effects_.erase(it);
}

void MixerAudioBackend::playMusic(const std::string& path, bool loop) {
    std::shared_ptr<const SoundBuffer> sound = cached(music_, path);
    // A track that does not load leaves the one playing alone, as a missing file always has.
    if (sound != nullptr) {
        mixer_.playMusic(std::move(sound), loop);
    }
}

void MixerAudioBackend::preloadMusic(const std::string& path) {
    cached(music_, path);
}

}  // namespace engine
