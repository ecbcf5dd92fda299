// The sound module: plays a sound file through Qt Multimedia. It is a shared
// object of its own, opened by the platform when a sound is first played, so
// that a session that never plays one (every unattended run) does not load
// Qt Multimedia and the audio and codec libraries behind it.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "platform/sound/query_sound.h"

namespace {

// The process's one sound effect, owned by the application, which is the
// process's. It loads and plays in the background, so a question never
// waits for its sound.
QSoundEffect& sound_effect() {
  static QSoundEffect* effect = new QSoundEffect(QCoreApplication::instance());
  return *effect;
}

}  // namespace

extern "C" bool tervalix_play_sound_file(const char* path) {
  if (QMediaDevices::audioOutputs().isEmpty()) return false;
  QSoundEffect& effect = sound_effect();
  const QUrl source = QUrl::fromLocalFile(QString::fromUtf8(path));
  if (effect.source() != source) effect.setSource(source);
  effect.play();
  return true;
}
