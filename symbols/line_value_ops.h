#pragma once
// Undoable edits of the begin and end values of tempo lines (percentages of the tempo in force)
// and of dynamics lines and hairpins (velocities).
#include <cstdint>
#include <memory>
#include <utility>

#include "symbols/long_ops.h"

class CTempoChunkData;
class CDynamicsChunkData;

// A line's pair of begin and end values; undone by setting the old pair again. SELF reads and
// writes the pair of its LINE kind.
template <class Line, class Self>
class COpLineValuePair : public COpLongChunkBase {
public:
    using Values = std::pair<std::int32_t, std::int32_t>;

    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

protected:
    COpLineValuePair() = default;
    COpLineValuePair(Line* line, std::int32_t begin, std::int32_t end);

private:
    Values old_{0, 0}, new_{0, 0};
};

// The begin and end tempo values of a tempo line.
class COpAccelBeginEndValues : public COpLineValuePair<CTempoChunkData, COpAccelBeginEndValues> {
public:
    COpAccelBeginEndValues(CTempoChunkData* line, std::int32_t begin, std::int32_t end);

private:
    friend class COpLineValuePair<CTempoChunkData, COpAccelBeginEndValues>;
    COpAccelBeginEndValues() = default;
    static Values Read(const CTempoChunkData& line);
    static void Write(CTempoChunkData& line, const Values& values);
};

// The begin and end velocities of a dynamics line or hairpin.
class COpDynamicsBeginEndVelocity : public COpLineValuePair<CDynamicsChunkData, COpDynamicsBeginEndVelocity> {
public:
    COpDynamicsBeginEndVelocity(CDynamicsChunkData* line, std::int32_t begin, std::int32_t end);

private:
    friend class COpLineValuePair<CDynamicsChunkData, COpDynamicsBeginEndVelocity>;
    COpDynamicsBeginEndVelocity() = default;
    static Values Read(const CDynamicsChunkData& line);
    static void Write(CDynamicsChunkData& line, const Values& values);
};
