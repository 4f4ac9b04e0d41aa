// The game scene's singleton; it carries no behaviour of its own.
#pragma once

#include "services/Singleton.h"

class MainGameManager : public Singleton<MainGameManager> {};
