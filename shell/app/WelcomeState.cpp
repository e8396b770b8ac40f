#include "shell/app/WelcomeState.h"

void WelcomeState::setReady(bool ready) {
    if (ready_ == ready) {
        return;
    }
    ready_ = ready;
    observers_.notify();
}
