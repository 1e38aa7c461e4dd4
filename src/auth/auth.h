// Package auth: browser sign-in and the token session.
#pragma once

#include "auth/browser.h"
#include "auth/oauth.h"
#include "auth/session.h"
