-- Links a Camera3D node to the shared camera controls of a ko OFX effect node, so that the effect
-- renders with the camera of the Fusion 3D scene. Run it from the Lua console with the OFX node
-- selected. The camera is the Camera3D node selected along with it, else the only Camera3D node of
-- the composition; when the composition has none, a new one is added.
--
-- Each linked control gets an expression that reads the camera, so animating the camera animates
-- the effect. Running the script again replaces the links. The effect expects the camera's angle of
-- view to be vertical; the script reminds you when the camera is set otherwise.

local SCRIPT_NAME = "LinkFusionCamera"

-- The effect's switch that makes it use the camera controls instead of its own view.
local CAMERA_SWITCH = "CameraUseShared"

-- Effect control ID, camera input ID, and the factor applied to the camera's value. Fusion scene
-- units are taken as the effect's units; angles are degrees on both sides.
local LINKS = {
    { control = "CameraPositionX", input = "Transform3DOp.Translate.X", scale = 1.0 },
    { control = "CameraPositionY", input = "Transform3DOp.Translate.Y", scale = 1.0 },
    { control = "CameraPositionZ", input = "Transform3DOp.Translate.Z", scale = 1.0 },
    { control = "CameraRotationX", input = "Transform3DOp.Rotate.X", scale = 1.0 },
    { control = "CameraRotationY", input = "Transform3DOp.Rotate.Y", scale = 1.0 },
    { control = "CameraRotationZ", input = "Transform3DOp.Rotate.Z", scale = 1.0 },
    { control = "CameraRotationOrder", input = "Transform3DOp.RotOrder", scale = nil },
    { control = "CameraAngleOfView", input = "AoV", scale = 1.0 },
    { control = "CameraNearClip", input = "PerspNearClip", scale = 1.0 },
    { control = "CameraFarClip", input = "PerspFarClip", scale = 1.0 },
}

local AOV_TYPE_INPUT = "AovType"
local AOV_TYPE_VERTICAL = 1

local function report(message)
    print(SCRIPT_NAME .. ": " .. message)
end

local function registryId(tool)
    return tool:GetAttrs().TOOLS_RegID or ""
end

local function isOfxTool(tool)
    return registryId(tool):sub(1, 4) == "ofx."
end

-- Inputs by ID. Looking them up in the list, rather than indexing the tool, tells a missing input
-- apart from one without a value.
local function inputsById(tool)
    local inputs = {}
    for _, input in pairs(tool:GetInputList()) do
        local id = input:GetAttrs().INPS_ID
        if id then
            inputs[id] = input
        end
    end
    return inputs
end

local function selectedOfxTool(composition)
    local active = composition.ActiveTool
    if active and isOfxTool(active) then
        return active
    end
    local found = nil
    for _, tool in pairs(composition:GetToolList(true)) do
        if isOfxTool(tool) then
            if found then
                return nil, "more than one OFX node is selected; select only the effect's node"
            end
            found = tool
        end
    end
    if not found then
        return nil, "select the effect's OFX node first"
    end
    return found
end

local function count(list)
    local n = 0
    for _ in pairs(list) do
        n = n + 1
    end
    return n
end

local function firstOf(list)
    for _, item in pairs(list) do
        return item
    end
    return nil
end

local function findCamera(composition)
    local selected = composition:GetToolList(true, "Camera3D")
    local selectedCount = count(selected)
    if selectedCount == 1 then
        return firstOf(selected)
    elseif selectedCount > 1 then
        return nil, "more than one Camera3D node is selected; select only the camera to link"
    end
    local all = composition:GetToolList(false, "Camera3D")
    local allCount = count(all)
    if allCount == 1 then
        return firstOf(all)
    elseif allCount > 1 then
        return nil, "the composition has several Camera3D nodes; select the camera to link along with the OFX node"
    end
    -- -32768 lets Fusion place the new node next to the active one.
    local camera = composition:AddTool("Camera3D", -32768, -32768)
    if not camera then
        return nil, "could not add a Camera3D node"
    end
    report("added " .. camera.Name)
    return camera
end

local function expressionFor(camera, link)
    local source = camera.Name .. "." .. link.input
    if link.scale == nil or link.scale == 1.0 then
        return source
    end
    return string.format("%s * %.17g", source, link.scale)
end

-- Every control and camera input is checked before anything changes, so a mismatch links nothing.
local function checkLinks(effectInputs, cameraInputs, effect, camera)
    local missing = {}
    if not effectInputs[CAMERA_SWITCH] then
        table.insert(missing, effect.Name .. "." .. CAMERA_SWITCH)
    end
    for _, link in ipairs(LINKS) do
        if not effectInputs[link.control] then
            table.insert(missing, effect.Name .. "." .. link.control)
        end
        if not cameraInputs[link.input] then
            table.insert(missing, camera.Name .. "." .. link.input)
        end
    end
    if #missing > 0 then
        return false, "these inputs were not found: " .. table.concat(missing, ", ")
            .. ". Is " .. effect.Name .. " a node of the effect?"
    end
    return true
end

local function applyLinks(composition, effect, effectInputs, camera)
    composition:StartUndo("Link camera to " .. effect.Name)
    local ok, failure = pcall(function()
        effectInputs[CAMERA_SWITCH][composition.CurrentTime] = 1
        for _, link in ipairs(LINKS) do
            effectInputs[link.control]:SetExpression(expressionFor(camera, link))
        end
    end)
    composition:EndUndo(ok)
    if not ok then
        error(failure, 0)
    end
end

local function remindAngleOfViewType(composition, camera, cameraInputs)
    local aovType = cameraInputs[AOV_TYPE_INPUT]
    if aovType and aovType[composition.CurrentTime] ~= AOV_TYPE_VERTICAL then
        report("set Angle of View Type of " .. camera.Name .. " to Vertical: the effect reads a vertical angle of view")
    end
end

local function main()
    local composition = comp or (fusion and fusion:GetCurrentComp())
    if not composition then
        return false, "no composition is open"
    end
    local effect, effectFailure = selectedOfxTool(composition)
    if not effect then
        return false, effectFailure
    end
    local camera, cameraFailure = findCamera(composition)
    if not camera then
        return false, cameraFailure
    end
    local effectInputs = inputsById(effect)
    local cameraInputs = inputsById(camera)
    local ok, linkFailure = checkLinks(effectInputs, cameraInputs, effect, camera)
    if not ok then
        return false, linkFailure
    end
    applyLinks(composition, effect, effectInputs, camera)
    report(string.format("linked %d controls of %s to %s", #LINKS, effect.Name, camera.Name))
    remindAngleOfViewType(composition, camera, cameraInputs)
    return true
end

local ran, succeeded, failure = pcall(main)
if not ran then
    report("failed: " .. tostring(succeeded))
elseif not succeeded then
    report(failure)
end
