#include "players/series_player.h"

void SeriesPlayer::build() {}

void SeriesPlayer::onLoad() {
    createHostObject();
}
