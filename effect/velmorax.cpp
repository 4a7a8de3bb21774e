#include "velmorax.h"

Velmorax::Velmorax() {
    name = "Velmorax";
    vendor = "KAVO318";
    uniqueId = fourCharCode("Vlmx");
    version = 2000;
    numInputs = 2;
    numOutputs = 2;
    tailSize = 4096;
}

void Velmorax::prepare(double, int32_t) {}
void Velmorax::reset() {}
void Velmorax::process(mpc::ProcessContext&) {}
float Velmorax::outputScale() { return 0.69984f; }
void Velmorax::updateVoices() {}
float softClip(float x) { return x; }
