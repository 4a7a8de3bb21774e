// The output stage's soft clipper: transparent up to 0.9, then a tanh knee toward 1.0.
#pragma once

// NaN gives 0, so a poisoned sample never reaches the host.
float softClip(float x);
