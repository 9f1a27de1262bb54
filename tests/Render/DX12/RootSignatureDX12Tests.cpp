/*
 * Drives the DX12 root signature builder through the test device: each Add call appends one root
 * parameter, GetParameters and GetDescription expose what has been declared, and CompileAndGet
 * turns the declarations into a native object. The fixture's Make creates a signature named
 * "Signature" and keeps it until TearDown, which releases it before the base fixture tears down.
 * The tests cover the order of root indices, the layout of table ranges, a round trip through
 * serialisation at the device's highest version, the freeze after compilation, refused enum values
 * and the text of serialisation failures.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Microsoft::WRL::ComPtr;
using render::DescriptorRangeType;
using render::RootDescriptorRange;
using render::RootSignatureDX12;
using render::ShaderVisibility;

class RootSignatureDX12Test : public DX12Test {
protected:
    // Creates the signature on the device and keeps ownership in mRootSignature. The cast is a
    // reference cast, so it throws std::bad_cast rather than returning null if the device gives
    // back another implementation.
    RootSignatureDX12& Make()
    {
        mRootSignature = GetDevice().CreateRootSignature("Signature");
        return dynamic_cast<RootSignatureDX12&>(*mRootSignature);
    }

    void TearDown() override
    {
        // The signature goes first, so it is destroyed before the base fixture's TearDown runs.
        mRootSignature.reset();
        DX12Test::TearDown();
    }

    // Owns the signature made by Make and is empty until Make is called.
    OwningPtr<render::RootSignature> mRootSignature;
};

TEST_F(RootSignatureDX12Test, DeclarationsTakeRootIndicesInCallOrder)
{
    // Four declarations of mixed kinds must come back as parameters 0 to 3 in the order they were
    // added, whatever their kind.
    RootSignatureDX12& signature = Make();
    // Register 0 is checked below through Descriptor.ShaderRegister. The second number is not
    // checked by this test.
    signature.AddRootConstantBufferView(0, 7, ShaderVisibility::All);
    signature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 0, 1, 4, ShaderVisibility::Pixel);
    signature.AddRootUnorderedAccessBufferView(1, ShaderVisibility::Vertex);
    signature.AddRootShaderResourceBufferView(2, ShaderVisibility::All);
    const auto& parameters = signature.GetParameters();
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0].ParameterType, D3D12_ROOT_PARAMETER_TYPE_CBV);
    EXPECT_EQ(parameters[0].Descriptor.ShaderRegister, 0u);
    EXPECT_EQ(parameters[1].ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
    EXPECT_EQ(parameters[1].ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);
    EXPECT_EQ(parameters[2].ParameterType, D3D12_ROOT_PARAMETER_TYPE_UAV);
    EXPECT_EQ(parameters[2].ShaderVisibility, D3D12_SHADER_VISIBILITY_VERTEX);
    EXPECT_EQ(parameters[3].ParameterType, D3D12_ROOT_PARAMETER_TYPE_SRV);
    EXPECT_EQ(parameters[3].Descriptor.ShaderRegister, 2u);
    // The mix of root views and a table must still compile into a native object.
    EXPECT_NE(signature.CompileAndGet(), nullptr);
}

TEST_F(RootSignatureDX12Test, TablesAppendTheirRangesAndSerialiseInVersionOneZero)
{
    RootSignatureDX12& signature = Make();
    signature.AddDescriptorTable({RootDescriptorRange{DescriptorRangeType::TextureShaderResource, 4, 0},
                                  RootDescriptorRange{DescriptorRangeType::ConstantBuffer, 1, 0}},
                                 ShaderVisibility::All);
    // The description is built as version 1.1 before any serialisation takes place.
    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc = signature.GetDescription();
    EXPECT_EQ(desc.Version, D3D_ROOT_SIGNATURE_VERSION_1_1);
    // The flags are compared as a raw number, and the same number is checked again after the round
    // trip below.
    EXPECT_EQ(static_cast<uint32_t>(desc.Desc_1_1.Flags), 0x1Du);
    EXPECT_EQ(desc.Desc_1_1.NumStaticSamplers, 0u);
    const D3D12_ROOT_DESCRIPTOR_TABLE1& table = desc.Desc_1_1.pParameters[0].DescriptorTable;
    ASSERT_EQ(table.NumDescriptorRanges, 2u);
    EXPECT_EQ(table.pDescriptorRanges[0].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
    EXPECT_EQ(table.pDescriptorRanges[0].NumDescriptors, 4u);
    EXPECT_EQ(table.pDescriptorRanges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_CBV);
    // Both ranges use the append offset, so each range follows the one before it in the table, in
    // register space 0 and starting at register 0.
    for (const D3D12_DESCRIPTOR_RANGE1& range : {table.pDescriptorRanges[0], table.pDescriptorRanges[1]}) {
        EXPECT_EQ(range.OffsetInDescriptorsFromTableStart, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
        EXPECT_EQ(range.RegisterSpace, 0u);
        EXPECT_EQ(range.BaseShaderRegister, 0u);
    }

    // vkd3d offers only version 1.0: the 1.1 description is down-converted.
    ASSERT_EQ(GetDevice().GetHighestRootSignatureVersion(), static_cast<uint32_t>(D3D_ROOT_SIGNATURE_VERSION_1_0));
    // The 1.1 description is serialised at the version the device reports, so the blob holds what
    // this device accepts.
    const ComPtr<ID3DBlob> blob = render::SerializeRootSignatureDX12(desc, GetDevice().GetHighestRootSignatureVersion(),
                                                                     "Signature");
    ComPtr<ID3D12VersionedRootSignatureDeserializer> deserializer;
    // Reading the blob back with the D3D12 deserialiser shows what was actually written.
    ASSERT_TRUE(SUCCEEDED(D3D12CreateVersionedRootSignatureDeserializer(
        blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&deserializer))));
    // The unconverted description is the one stored in the blob, so its version reveals the
    // down-conversion to 1.0.
    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* read = deserializer->GetUnconvertedRootSignatureDesc();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Version, D3D_ROOT_SIGNATURE_VERSION_1_0);
    ASSERT_EQ(read->Desc_1_0.NumParameters, 1u);
    const D3D12_ROOT_DESCRIPTOR_TABLE& readTable = read->Desc_1_0.pParameters[0].DescriptorTable;
    ASSERT_EQ(readTable.NumDescriptorRanges, 2u);
    EXPECT_EQ(readTable.pDescriptorRanges[0].NumDescriptors, 4u);
    EXPECT_EQ(readTable.pDescriptorRanges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_CBV);
    // The flags survive the conversion unchanged.
    EXPECT_EQ(static_cast<uint32_t>(read->Desc_1_0.Flags), 0x1Du);
}

TEST_F(RootSignatureDX12Test, TheNativeObjectIsMadeOnceAndLaterDeclarationsAreRefused)
{
    // Compiling freezes the signature. A second CompileAndGet returns the same pointer, and any
    // later declaration throws.
    RootSignatureDX12& signature = Make();
    signature.AddRootConstantBufferView(0, ShaderVisibility::All);
    ID3D12RootSignature* made = signature.CompileAndGet();
    EXPECT_EQ(signature.CompileAndGet(), made);
    // The message names the signature, and the refused declaration leaves the parameter count at
    // one.
    EXPECT_THAT([&] { signature.AddRootConstantBufferView(1, ShaderVisibility::All); },
                ThrowsMessage<Exception>(HasSubstr("Root signature \"Signature\" is already in use")));
    EXPECT_EQ(signature.GetParameters().size(), 1u);
}

TEST_F(RootSignatureDX12Test, BadDeclarationsThrowAndAddNothing)
{
    // Each bad enum value throws before anything is appended, so the parameter list is still empty
    // after both failures.
    RootSignatureDX12& signature = Make();
    // The expected text is matched word for word with the translation's own message.
    EXPECT_THAT([&] { signature.AddRootConstantBufferView(0, static_cast<ShaderVisibility>(3)); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 shager visibility for the value of 3")));
    EXPECT_THAT(
        [&] {
            // A table whose only range has a bad type is refused as a whole.
            signature.AddDescriptorTable({RootDescriptorRange{static_cast<DescriptorRangeType>(6), 1, 0}},
                                         ShaderVisibility::All);
        },
        ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 descriptor range type for the value of 6")));
    EXPECT_TRUE(signature.GetParameters().empty());
}

TEST_F(RootSignatureDX12Test, SerialisationFailuresCarryTheSerialisersTextOrTheResultsName)
{
    // A root parameter of a type that does not exist.
    D3D12_ROOT_PARAMETER1 parameter{};
    // The type 99 is not a root parameter type. The serialiser reports it in hexadecimal as 0x63,
    // and that text is carried into the exception.
    parameter.ParameterType = static_cast<D3D12_ROOT_PARAMETER_TYPE>(99);
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc{};
    desc.Version = D3D_ROOT_SIGNATURE_VERSION_1_0;
    // A version 1.0 description with one parameter, no static samplers and no flags.
    desc.Desc_1_0 = {1, reinterpret_cast<const D3D12_ROOT_PARAMETER*>(&parameter), 0, nullptr,
                     D3D12_ROOT_SIGNATURE_FLAG_NONE};
    // Version 1 is accepted, so this failure comes from the serialiser itself.
    EXPECT_THAT([&] { render::SerializeRootSignatureDX12(desc, 1, "Unknown"); },
                ThrowsMessage<Exception>(HasSubstr("Invalid/unrecognised root signature root parameter type 0x63")));
    // An unknown version fails before any serialiser runs, without an error text.
    EXPECT_THAT([&] { render::SerializeRootSignatureDX12(desc, 7, "Future"); },
                ThrowsMessage<Exception>(HasSubstr("Failed to serialize root signature \"Future\": E_INVALIDARG")));
}

} // namespace
} // namespace ko::test
